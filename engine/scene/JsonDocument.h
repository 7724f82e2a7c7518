#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A parsed JSON text (RFC 8259) held compactly for reading: every value is a small node in one
/// array, every string in one buffer. Scene files of thousands of objects are read through it:
/// on a 7 MB scene, nlohmann/json's parser alone (its event interface, building nothing) takes
/// about 60 ms and its document type about 200 ms to build and free, against a 100 ms budget for
/// the whole load; this one reads the same text in a fraction of that. It accepts exactly what
/// nlohmann/json accepts (the fuzz target checks this), apart from nesting deeper than 512 and
/// a NUL byte, where nlohmann/json ends its input and this is an error.
class JsonDocument {
  public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

    /// Thrown for text that is not JSON; what() holds the line, the column and the reason.
    class SyntaxError : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

  private:
    struct Node {
        Type type = Type::Null;
        bool boolean = false;
        union {
            std::int64_t integer = 0;
            std::uint64_t unsignedInteger;
            double floating;
        };
        // String: the bytes in strings_; Array and Object: the children in children_.
        std::uint32_t begin = 0;
        std::uint32_t count = 0;
    };
    struct Child {
        std::uint32_t node;
        // Object members: the name in strings_.
        std::uint32_t keyBegin;
        std::uint32_t keySize;
    };

  public:
    /// A value of a document (a cheap handle; valid while the document lives).
    class Value {
      public:
        Type type() const { return node().type; }
        bool isNull() const { return type() == Type::Null; }
        bool isBool() const { return type() == Type::Bool; }
        /// Integer or Unsigned: written without a fraction or exponent.
        bool isInteger() const { return type() == Type::Integer || type() == Type::Unsigned; }
        bool isNumber() const { return isInteger() || type() == Type::Float; }
        bool isString() const { return type() == Type::String; }
        bool isArray() const { return type() == Type::Array; }
        bool isObject() const { return type() == Type::Object; }

        bool boolean() const { return node().boolean; }
        /// Integer only (an Unsigned is too large for std::int64_t).
        std::int64_t integer() const { return node().integer; }
        std::uint64_t unsignedInteger() const { return node().unsignedInteger; }
        /// Any number as a double.
        double number() const;
        std::string_view string() const;

        /// Elements of an array or members of an object.
        std::size_t size() const { return node().count; }
        Value operator[](std::size_t index) const;
        /// The name of member `index` of an object.
        std::string_view key(std::size_t index) const;
        /// The member called `name` (the last one, if a text repeats a name).
        std::optional<Value> find(std::string_view name) const;

        /// The value as JSON text, cut after about `limit` characters (for messages).
        std::string dump(std::size_t limit = 60) const;

      private:
        friend class JsonDocument;
        Value(const JsonDocument& document, std::uint32_t index)
            : document_(&document), index_(index) {}
        const Node& node() const { return document_->nodes_[index_]; }
        void dumpTo(std::string& out, std::size_t limit) const;

        const JsonDocument* document_;
        std::uint32_t index_;
    };

    /// Throws SyntaxError.
    static JsonDocument parse(std::string_view text);

    Value root() const { return Value(*this, 0); }

  private:
    friend class JsonParser;
    std::vector<Node> nodes_;
    std::vector<Child> children_;
    std::string strings_;
};

/// The value of one hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

}  // namespace engine
