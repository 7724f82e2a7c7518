#include "engine/scene/JsonDocument.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
// Deeper nesting than this is refused rather than risking the stack; no scene comes close.
constexpr int kMaxDepth = 512;
}  // namespace

class JsonParser {
  public:
    JsonParser(std::string_view text, JsonDocument& document)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), doc_(document) {}

    void run() {
        // A byte order mark may open the text.
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") {
            p_ += 3;
        }
        skipSpace();
        value(0);
        skipSpace();
        if (p_ != end_) {
            fail(p_, "unexpected text after the value");
        }
    }

  private:
    [[noreturn]] void fail(const char* at, const std::string& reason) const {
        std::size_t line = 1;
        const char* lineStart = begin_;
        for (const char* c = begin_; c < at; ++c) {
            if (*c == '\n') {
                ++line;
                lineStart = c + 1;
            }
        }
        const auto column = static_cast<std::size_t>(at - lineStart) + 1;
        throw JsonDocument::SyntaxError("line " + std::to_string(line) + ", column " +
                                        std::to_string(column) + ": " + reason);
    }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    std::uint32_t add(JsonDocument::Type type) {
        const auto index = static_cast<std::uint32_t>(doc_.nodes_.size());
        doc_.nodes_.emplace_back();
        doc_.nodes_.back().type = type;
        return index;
    }

    // A container's children are collected until it closes, then stored side by side.
    void close(std::uint32_t node, std::size_t firstPending) {
        JsonDocument::Node& n = doc_.nodes_[node];
        n.begin = static_cast<std::uint32_t>(doc_.children_.size());
        n.count = static_cast<std::uint32_t>(pending_.size() - firstPending);
        doc_.children_.insert(doc_.children_.end(),
                              pending_.begin() + static_cast<std::ptrdiff_t>(firstPending),
                              pending_.end());
        pending_.resize(firstPending);
    }

    std::uint32_t value(int depth) {
        if (p_ == end_) {
            fail(p_, "unexpected end of the text, expected a value");
        }
        switch (*p_) {
            case '{':
                return object(depth + 1);
            case '[':
                return array(depth + 1);
            case '"': {
                const std::uint32_t node = add(JsonDocument::Type::String);
                const auto [begin, size] = string();
                doc_.nodes_[node].begin = begin;
                doc_.nodes_[node].count = size;
                return node;
            }
            case 't':
                return literal("true", JsonDocument::Type::Bool, true);
            case 'f':
                return literal("false", JsonDocument::Type::Bool, false);
            case 'n':
                return literal("null", JsonDocument::Type::Null, false);
            default:
                return number();
        }
    }

    std::uint32_t literal(std::string_view word, JsonDocument::Type type, bool truth) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word) {
            fail(p_, "invalid literal");
        }
        p_ += word.size();
        const std::uint32_t node = add(type);
        doc_.nodes_[node].boolean = truth;
        return node;
    }

    std::uint32_t object(int depth) {
        if (depth > kMaxDepth) {
            fail(p_, "nested too deeply");
        }
        const std::uint32_t node = add(JsonDocument::Type::Object);
        const std::size_t firstPending = pending_.size();
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            close(node, firstPending);
            return node;
        }
        while (true) {
            if (p_ == end_ || *p_ != '"') {
                fail(p_, "expected a member name in double quotes");
            }
            const auto [keyBegin, keySize] = string();
            skipSpace();
            if (p_ == end_ || *p_ != ':') {
                fail(p_, "expected ':' after a member name");
            }
            ++p_;
            skipSpace();
            const std::uint32_t child = value(depth);
            pending_.push_back({child, keyBegin, keySize});
            skipSpace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                skipSpace();
                continue;
            }
            if (p_ != end_ && *p_ == '}') {
                ++p_;
                close(node, firstPending);
                return node;
            }
            fail(p_, "expected ',' or '}' in an object");
        }
    }

    std::uint32_t array(int depth) {
        if (depth > kMaxDepth) {
            fail(p_, "nested too deeply");
        }
        const std::uint32_t node = add(JsonDocument::Type::Array);
        const std::size_t firstPending = pending_.size();
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            close(node, firstPending);
            return node;
        }
        while (true) {
            const std::uint32_t child = value(depth);
            pending_.push_back({child, 0, 0});
            skipSpace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
                skipSpace();
                continue;
            }
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                close(node, firstPending);
                return node;
            }
            fail(p_, "expected ',' or ']' in an array");
        }
    }

    unsigned hex4(const char* at) const {
        if (end_ - at < 4) {
            fail(at, "a \\u escape needs four hex digits");
        }
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigitValue(at[i]);
            if (digit < 0) {
                fail(at + i, "a \\u escape needs four hex digits");
            }
            code = code * 16 + static_cast<unsigned>(digit);
        }
        return code;
    }

    void appendUtf8(unsigned code) {
        std::string& out = doc_.strings_;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong forms, no
    // surrogates, nothing past U+10FFFF), or 0.
    std::size_t utf8Length(const char* at) const {
        const auto byte = [&](std::ptrdiff_t i) {
            return at + i < end_ ? static_cast<unsigned char>(at[i]) : 0u;
        };
        const unsigned b0 = byte(0);
        const auto trail = [&](std::ptrdiff_t i, unsigned low = 0x80, unsigned high = 0xBF) {
            const unsigned b = byte(i);
            return b >= low && b <= high;
        };
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            return trail(1) ? 2 : 0;
        }
        if (b0 == 0xE0) {
            return trail(1, 0xA0) && trail(2) ? 3 : 0;
        }
        if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
            return trail(1) && trail(2) ? 3 : 0;
        }
        if (b0 == 0xED) {
            return trail(1, 0x80, 0x9F) && trail(2) ? 3 : 0;
        }
        if (b0 == 0xF0) {
            return trail(1, 0x90) && trail(2) && trail(3) ? 4 : 0;
        }
        if (b0 >= 0xF1 && b0 <= 0xF3) {
            return trail(1) && trail(2) && trail(3) ? 4 : 0;
        }
        if (b0 == 0xF4) {
            return trail(1, 0x80, 0x8F) && trail(2) && trail(3) ? 4 : 0;
        }
        return 0;
    }

    // Reads the string at p_ (its opening quote) into the string buffer: where and how long.
    std::pair<std::uint32_t, std::uint32_t> string() {
        const auto begin = static_cast<std::uint32_t>(doc_.strings_.size());
        ++p_;
        while (true) {
            const char* run = p_;
            while (p_ != end_ && *p_ != '"' && *p_ != '\\' &&
                   static_cast<unsigned char>(*p_) >= 0x20 &&
                   static_cast<unsigned char>(*p_) < 0x80) {
                ++p_;
            }
            doc_.strings_.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) {
                fail(p_, "a string is not closed");
            }
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                break;
            }
            if (c < 0x20) {
                fail(p_, "a control character must be escaped in a string");
            }
            if (c >= 0x80) {
                const std::size_t length = utf8Length(p_);
                if (length == 0) {
                    fail(p_, "ill-formed UTF-8 in a string");
                }
                doc_.strings_.append(p_, length);
                p_ += length;
                continue;
            }
            escape();
        }
        return {begin, static_cast<std::uint32_t>(doc_.strings_.size() - begin)};
    }

    void escape() {
        const char* at = p_;
        ++p_;
        if (p_ == end_) {
            fail(at, "a string is not closed");
        }
        const char kind = *p_++;
        switch (kind) {
            case '"':
            case '\\':
            case '/':
                doc_.strings_ += kind;
                return;
            case 'b':
                doc_.strings_ += '\b';
                return;
            case 'f':
                doc_.strings_ += '\f';
                return;
            case 'n':
                doc_.strings_ += '\n';
                return;
            case 'r':
                doc_.strings_ += '\r';
                return;
            case 't':
                doc_.strings_ += '\t';
                return;
            case 'u': {
                unsigned code = hex4(p_);
                p_ += 4;
                if (code >= 0xDC00 && code <= 0xDFFF) {
                    fail(at, "a low surrogate without a high one");
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                        fail(at, "a high surrogate must be followed by a low one");
                    }
                    const unsigned low = hex4(p_ + 2);
                    if (low < 0xDC00 || low > 0xDFFF) {
                        fail(at, "a high surrogate must be followed by a low one");
                    }
                    p_ += 6;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(code);
                return;
            }
            default:
                fail(at, "an unknown escape in a string");
        }
    }

    std::uint32_t number() {
        const char* start = p_;
        const auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        if (p_ != end_ && *p_ == '-') {
            ++p_;
        }
        if (!digit()) {
            fail(start, "invalid value");
        }
        if (*p_ == '0') {
            ++p_;
        } else {
            while (digit()) {
                ++p_;
            }
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (!digit()) {
                fail(p_, "a digit must follow the decimal point");
            }
            while (digit()) {
                ++p_;
            }
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (!digit()) {
                fail(p_, "a digit must follow the exponent");
            }
            while (digit()) {
                ++p_;
            }
        }
        if (integral) {
            std::int64_t signedValue = 0;
            if (std::from_chars(start, p_, signedValue).ec == std::errc{}) {
                const std::uint32_t node = add(JsonDocument::Type::Integer);
                doc_.nodes_[node].integer = signedValue;
                return node;
            }
            std::uint64_t unsignedValue = 0;
            if (*start != '-' && std::from_chars(start, p_, unsignedValue).ec == std::errc{}) {
                const std::uint32_t node = add(JsonDocument::Type::Unsigned);
                doc_.nodes_[node].unsignedInteger = unsignedValue;
                return node;
            }
            // Too large for any integer: read as a floating-point number.
        }
        double floating = 0.0;
        const auto result = std::from_chars(start, p_, floating);
        if (result.ec == std::errc::result_out_of_range) {
            // Underflow reads as (nearly) zero, overflow is an error.
            const std::string copy(start, p_);
            floating = std::strtod(copy.c_str(), nullptr);
        }
        if (!std::isfinite(floating)) {
            fail(start, "a number too large");
        }
        const std::uint32_t node = add(JsonDocument::Type::Float);
        doc_.nodes_[node].floating = floating;
        return node;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    JsonDocument& doc_;
    std::vector<JsonDocument::Child> pending_;
};

JsonDocument JsonDocument::parse(std::string_view text) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw SyntaxError("a text of 4 GiB or more is too large");
    }
    JsonDocument document;
    // Scene files hold about one value per 16 to 20 bytes; reserving spares the regrowth.
    document.nodes_.reserve(text.size() / 16 + 1);
    document.children_.reserve(text.size() / 16 + 1);
    document.strings_.reserve(text.size() / 3 + 1);
    JsonParser parser(text, document);
    parser.run();
    return document;
}

double JsonDocument::Value::number() const {
    switch (type()) {
        case Type::Integer:
            return static_cast<double>(node().integer);
        case Type::Unsigned:
            return static_cast<double>(node().unsignedInteger);
        case Type::Float:
            return node().floating;
        default:
            return 0.0;
    }
}

std::string_view JsonDocument::Value::string() const {
    if (!isString()) {
        return {};
    }
    return std::string_view(document_->strings_).substr(node().begin, node().count);
}

JsonDocument::Value JsonDocument::Value::operator[](std::size_t index) const {
    return Value(*document_, document_->children_[node().begin + index].node);
}

std::string_view JsonDocument::Value::key(std::size_t index) const {
    const Child& child = document_->children_[node().begin + index];
    return std::string_view(document_->strings_).substr(child.keyBegin, child.keySize);
}

std::optional<JsonDocument::Value> JsonDocument::Value::find(std::string_view name) const {
    if (!isObject()) {
        return std::nullopt;
    }
    for (std::size_t i = size(); i-- > 0;) {
        if (key(i) == name) {
            return (*this)[i];
        }
    }
    return std::nullopt;
}

std::string JsonDocument::Value::dump(std::size_t limit) const {
    std::string out;
    dumpTo(out, limit);
    if (out.size() > limit) {
        out.resize(limit);
        out += "...";
    }
    return out;
}

void JsonDocument::Value::dumpTo(std::string& out, std::size_t limit) const {
    if (out.size() > limit) {
        return;
    }
    switch (type()) {
        case Type::Null:
            out += "null";
            return;
        case Type::Bool:
            out += boolean() ? "true" : "false";
            return;
        case Type::Integer:
            out += std::to_string(integer());
            return;
        case Type::Unsigned:
            out += std::to_string(unsignedInteger());
            return;
        case Type::Float:
            out += nlohmann::json(node().floating).dump();
            return;
        case Type::String:
            out += nlohmann::json(std::string(string())).dump();
            return;
        case Type::Array:
            out += '[';
            for (std::size_t i = 0; i < size() && out.size() <= limit; ++i) {
                out += i ? ", " : "";
                (*this)[i].dumpTo(out, limit);
            }
            out += ']';
            return;
        case Type::Object:
            out += '{';
            for (std::size_t i = 0; i < size() && out.size() <= limit; ++i) {
                out += i ? ", " : "";
                out += nlohmann::json(std::string(key(i))).dump();
                out += ": ";
                (*this)[i].dumpTo(out, limit);
            }
            out += '}';
            return;
    }
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace engine
