#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A parsed JSON text (RFC 8259) held compactly for reading: every value is a small node in one
/// array, every string in one buffer, so the scene checker can look members up and walk the
/// objects more than once. The text is read by simdjson; this adds what a scene author needs
/// from errors and what simdjson leaves to its user: every error gives the JSON path, the line
/// and the column, nesting deeper than 512 is refused, a NUL byte is refused, and an object that
/// names a member twice is refused (the reference parser, nlohmann/json, keeps the last). Apart
/// from those three it accepts exactly what nlohmann/json accepts; the tests and the fuzz target
/// check this.
class JsonDocument {
  public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

    /// simdjson reads up to this many bytes past the end of a text; a text with fewer readable
    /// bytes after it is copied before it is read.
    static constexpr std::size_t kPadding = 64;
    static constexpr int kMaxDepth = 512;

    /// A place in the text, both counted from 1; the column counts bytes.
    struct Location {
        std::size_t line = 0;
        std::size_t column = 0;
    };

    /// Thrown for text that is not JSON (or that this reader refuses): what() reads
    /// "line L, column C: reason"; path() is the JSON pointer of the value being read.
    class SyntaxError : public std::runtime_error {
      public:
        SyntaxError(std::string reason, std::string path, Location location);

        const std::string& reason() const { return reason_; }
        const std::string& path() const { return path_; }
        Location location() const { return location_; }

      private:
        std::string reason_;
        std::string path_;
        Location location_;
    };

  private:
    struct Span {
        std::uint32_t begin;
        std::uint32_t count;
    };
    struct Node {
        Type type = Type::Null;
        bool boolean = false;
        // A Float written as an integer too large for 64 bits.
        bool bigInteger = false;
        // Where the value starts in the text.
        std::uint32_t offset = 0;
        union {
            std::int64_t integer = 0;
            std::uint64_t unsignedInteger;
            double floating;
            // String: the bytes in strings_; Array and Object: the children in children_.
            Span span;
        };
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
        /// Integer or Unsigned: written without a fraction or exponent and within 64 bits.
        bool isInteger() const { return type() == Type::Integer || type() == Type::Unsigned; }
        /// Written as an integer but beyond 64 bits: held as a Float.
        bool isBigInteger() const { return node().bigInteger; }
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
        std::size_t size() const;
        Value operator[](std::size_t index) const;
        /// The name of member `index` of an object.
        std::string_view key(std::size_t index) const;
        /// The member called `name` (names are unique in a document).
        std::optional<Value> find(std::string_view name) const;

        /// Where the value starts in the text.
        Location location() const;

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

    /// How a large text is read a piece at a time. simdjson takes almost six bytes of buffers
    /// for each byte it reads at once; read in pieces, it needs them only for the largest piece
    /// (and a large text reads faster: fresh buffers cost their page faults). A container is
    /// split, read by this reader with each of its children a piece (split again by the same
    /// rule), when it is longer than `splitAbove` bytes, its children are `averageChild` bytes
    /// long or more on average, and at least half of them are arrays or objects: those are read
    /// where they are, while a number or string is copied to be read alone, which makes a long
    /// list of them slower in pieces than at once. A fault anywhere in a text read in pieces
    /// makes it read again at once, so that its error is the same either way.
    struct Pieces {
        std::size_t splitAbove = 0;
        std::size_t averageChild = 0;
        /// Split lists of numbers and strings too (slow: for tests of the pieces).
        bool scalarLists = false;
    };
    /// Large enough to keep simdjson's buffers small and the pieces few; a list of objects of
    /// 16 bytes or more, such as a scene's, is read in pieces (measured faster than at once).
    static constexpr Pieces kPieces{64 * 1024, 16, false};
    /// Every text read at once.
    static constexpr Pieces kAtOnce{std::numeric_limits<std::size_t>::max(), 0, false};

    /// Throws SyntaxError. `readableAfter` is how many bytes after the text may be read (not
    /// written); with kPadding or more the text is read where it is, else it is copied first.
    static JsonDocument parse(std::string_view text, std::size_t readableAfter = 0,
                              Pieces pieces = kPieces);

    Value root() const { return Value(*this, 0); }

    /// How many pieces simdjson read the text in; 0 when it read it at once.
    std::size_t pieces() const { return pieces_; }

  private:
    friend class JsonReader;
    Location locate(std::uint32_t offset) const;

    std::vector<Node> nodes_;
    std::vector<Child> children_;
    std::string strings_;
    // The offset of the first byte of every line after the first.
    std::vector<std::uint32_t> lineStarts_;
    std::size_t pieces_ = 0;
};

/// Appends "/" and `key` to a JSON pointer, escaped as RFC 6901 says ("~" as "~0", "/" as "~1").
void appendPointerToken(std::string& pointer, std::string_view key);

/// The value of one hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

}  // namespace engine
