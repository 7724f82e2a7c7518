#include "engine/scene/JsonDocument.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <simdjson.h>

namespace engine {

namespace ondemand = simdjson::ondemand;

static_assert(JsonDocument::kPadding == simdjson::SIMDJSON_PADDING);

namespace {

// A readable reason for each simdjson error a text can cause; the context (inside an array or
// an object) sharpens the structural ones.
std::string reasonFor(simdjson::error_code error, bool inArray, bool inObject) {
    switch (error) {
        case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
            return "the arrays and objects do not pair up: one is not closed, or text follows "
                   "the last";
        case simdjson::TAPE_ERROR:
        case simdjson::INCORRECT_TYPE:
            if (inArray) {
                return "expected ',' or ']' in an array";
            }
            if (inObject) {
                return "expected a member name in double quotes, ':', ',' or '}' in an object";
            }
            return "invalid value";
        case simdjson::EMPTY:
            return "no value: the text is empty";
        case simdjson::STRING_ERROR:
            return "a bad escape, or an unpaired surrogate, in a string";
        case simdjson::UNCLOSED_STRING:
            return "a string is not closed";
        case simdjson::UNESCAPED_CHARS:
            return "a control character must be escaped in a string";
        case simdjson::UTF8_ERROR:
            return "ill-formed UTF-8";
        case simdjson::NUMBER_ERROR:
            return "invalid number";
        case simdjson::T_ATOM_ERROR:
        case simdjson::F_ATOM_ERROR:
        case simdjson::N_ATOM_ERROR:
            return "invalid literal";
        case simdjson::DEPTH_ERROR:
            return "nested too deeply";
        case simdjson::MEMALLOC:
        case simdjson::CAPACITY:
            return "the text is too large to read";
        default:
            return simdjson::error_message(error);
    }
}

// Whether `token` opens with a number as JSON writes it (RFC 8259: no leading zeros, a digit on
// both sides of the point); `integral` says whether it has neither fraction nor exponent, `end`
// where it stops.
bool scanNumber(std::string_view token, bool& integral, std::size_t& end) {
    std::size_t p = 0;
    const auto digit = [&] { return p < token.size() && token[p] >= '0' && token[p] <= '9'; };
    if (p < token.size() && token[p] == '-') {
        ++p;
    }
    if (!digit()) {
        return false;
    }
    if (token[p] == '0') {
        ++p;
    } else {
        while (digit()) {
            ++p;
        }
    }
    integral = true;
    if (p < token.size() && token[p] == '.') {
        integral = false;
        ++p;
        if (!digit()) {
            return false;
        }
        while (digit()) {
            ++p;
        }
    }
    if (p < token.size() && (token[p] == 'e' || token[p] == 'E')) {
        integral = false;
        ++p;
        if (p < token.size() && (token[p] == '+' || token[p] == '-')) {
            ++p;
        }
        if (!digit()) {
            return false;
        }
        while (digit()) {
            ++p;
        }
    }
    end = p;
    return true;
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The quote that closes the string opening at `quote`, or null when it is not closed. Strings
// are short: a byte at a time is faster than memchr here.
const char* closingQuote(const char* quote, const char* end) {
    for (const char* p = quote + 1; p < end; ++p) {
        if (*p == '\\') {
            if (++p == end) {
                break;
            }
        } else if (*p == '"') {
            return p;
        }
    }
    return nullptr;
}

// The bytes that matter to the scanners below, outside strings.
constexpr std::array<bool, 256> kScaffolding = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view("\"[]{},")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

const char* nextScaffolding(const char* p, const char* end) {
    while (p < end && !kScaffolding[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}

// A container of a text read in pieces: where it opens and closes, and whether it is split.
struct Container {
    std::uint32_t open;
    std::uint32_t close;
    bool split;
};

// What reading a text in pieces needs to know of it before it starts.
struct Outline {
    // By where they open: the root, and every container whose parent is split.
    std::vector<Container> containers;
    // At most the number of values: one more than the commas and openings.
    std::size_t values = 1;
};

// The outline of a text, found by looking at its scaffolding only; nothing when the brackets do
// not pair up, a string is not closed or the nesting is too deep (such a text is read at once,
// and simdjson says what is wrong with it), or when the text has too many containers to be worth
// it (a long list of small ones is read at once: its outline would take more memory than it
// saves).
std::optional<Outline> outline(const char* begin, const char* first, const char* end,
                               const JsonDocument::Pieces& pieces) {
    struct Open {
        const char* at;
        std::size_t commas;
        // Its children that are arrays or objects.
        std::size_t containers;
        // Its own entry in the containers, made when it opens so that they stay in the order
        // they open; its children's follow.
        std::size_t entry;
    };
    const std::size_t mostContainers =
        std::max<std::size_t>(1024, static_cast<std::size_t>(end - begin) / 16);
    std::vector<Open> open;
    Outline result;
    for (const char* p = first; (p = nextScaffolding(p, end)) < end; ++p) {
        switch (*p) {
            case '"':
                p = closingQuote(p, end);
                if (!p) {
                    return std::nullopt;
                }
                break;
            case '[':
            case '{':
                if (open.size() == static_cast<std::size_t>(JsonDocument::kMaxDepth)) {
                    return std::nullopt;
                }
                ++result.values;
                if (!open.empty()) {
                    ++open.back().containers;
                }
                open.push_back({p, 0, 0, result.containers.size()});
                result.containers.push_back({static_cast<std::uint32_t>(p - begin), 0, false});
                break;
            case ']':
            case '}': {
                if (open.empty() || *open.back().at != (*p == ']' ? '[' : '{')) {
                    return std::nullopt;
                }
                const Open& container = open.back();
                const auto length = static_cast<std::size_t>(p + 1 - container.at);
                // Commas in strings were skipped: a container has one child more than commas.
                const std::size_t children = container.commas + 1;
                const bool split = length > pieces.splitAbove &&
                                   length / children >= pieces.averageChild &&
                                   (pieces.scalarLists || 2 * container.containers >= children);
                Container& entry = result.containers[container.entry];
                entry.close = static_cast<std::uint32_t>(p - begin);
                entry.split = split;
                if (!split) {
                    // Its inside is read with it.
                    result.containers.resize(container.entry + 1);
                }
                open.pop_back();
                if (result.containers.size() > mostContainers) {
                    return std::nullopt;
                }
                break;
            }
            case ',':
                ++result.values;
                if (!open.empty()) {
                    ++open.back().commas;
                }
                break;
            default:
                break;
        }
    }
    if (!open.empty()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace

void appendPointerToken(std::string& pointer, std::string_view key) {
    pointer += '/';
    for (const char c : key) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
}

JsonDocument::SyntaxError::SyntaxError(std::string reason, std::string path, Location location)
    : std::runtime_error(
          fmt::format("line {}, column {}: {}", location.line, location.column, reason)),
      reason_(std::move(reason)),
      path_(std::move(path)),
      location_(location) {}

/// Walks simdjson's on-demand view of a text once, in order, into a JsonDocument; a large text
/// a piece at a time (see JsonDocument::Pieces).
class JsonReader {
  public:
    /// `capacity`: the bytes readable from the start of the text, at least kPadding past it.
    JsonReader(std::string_view text, std::size_t capacity, JsonDocument& document)
        : begin_(text.data()),
          size_(text.size()),
          capacity_(capacity),
          doc_(document),
          end_(begin_ + size_),
          base_(begin_) {}

    void run(const JsonDocument::Pieces& pieces) {
        indexLines();
        if (const void* nul = std::memchr(begin_, '\0', size_)) {
            fail("a NUL byte", static_cast<const char*>(nul));
        }
        const char* first = begin_;
        // The reference skips a byte order mark; simdjson reads it as text.
        if (size_ >= 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0) {
            first += 3;
        }
        std::optional<Outline> plan;
        if (size_ > pieces.splitAbove) {
            plan = outline(begin_, first, end_, pieces);
        }
        reserve(plan ? plan->values : countValues());
        if (plan && readInPieces(*plan, first)) {
            return;
        }
        readAtOnce(first);
    }

  private:
    // Thrown at a fault in a text read in pieces: it is read again at once for the error.
    struct ReadAgainAtOnce {};

    void readAtOnce(const char* first) {
        ondemand::parser parser;
        check(parser.allocate(size_ + 1, JsonDocument::kMaxDepth), first);
        ondemand::document document;
        const auto skipped = static_cast<std::size_t>(first - begin_);
        const simdjson::padded_string_view rest(first, size_ - skipped, capacity_ - skipped);
        // An error here is in the text as a whole, before any value is read.
        check(parser.iterate(rest).get(document), begin_ + size_);
        document_ = &document;
        ondemand::json_type type{};
        check(document.type().get(type), first);
        const char* start = skipSpace(first);
        switch (type) {
            case ondemand::json_type::array: {
                ondemand::array array;
                check(document.get_array().get(array), start);
                readArray(array, start, 1);
                break;
            }
            case ondemand::json_type::object: {
                ondemand::object object;
                check(document.get_object().get(object), start);
                readObject(object, start, 1);
                break;
            }
            default:
                scalar(document, type, start);
        }
        // simdjson has a place to show only while text is left.
        const char* after = nullptr;
        if (!rootReadByHand_ && document.current_location().get(after) == simdjson::SUCCESS) {
            fail("unexpected text after the value", after);
        }
    }

    // A text has at most one value more than it has commas and openings (commas in strings
    // only overcount).
    std::size_t countValues() const {
        std::size_t values = 1;
        for (const char c : std::string_view(begin_, size_)) {
            values += static_cast<std::size_t>((c == ',') | (c == '[') | (c == '{'));
        }
        return values;
    }

    // Reserving for every value spares every regrowth, and its doubled memory.
    void reserve(std::size_t values) {
        doc_.nodes_.reserve(values);
        doc_.children_.reserve(values);
        doc_.strings_.reserve(size_ / 4 + 1);
    }

    // False, with nothing read, where the text must be read at once.
    bool readInPieces(const Outline& plan, const char* first) {
        const char* root = skipSpace(first);
        if (plan.containers.empty() || !plan.containers.front().split ||
            begin_ + plan.containers.front().open != root) {
            return false;
        }
        outline_ = &plan;
        inPieces_ = true;
        try {
            if (skipSpace(readSplit(root, 1)) != end_) {
                throw ReadAgainAtOnce{};
            }
        } catch (const ReadAgainAtOnce&) {
            doc_.nodes_.clear();
            doc_.children_.clear();
            doc_.strings_.clear();
            doc_.pieces_ = 0;
            pending_.clear();
            path_.clear();
            document_ = nullptr;
            end_ = begin_ + size_;
            base_ = begin_;
            shift_ = 0;
            inPieces_ = false;
            return false;
        }
        inPieces_ = false;
        return true;
    }

    const char* skipSpace(const char* p) const {
        while (p < end_ && isSpace(*p)) {
            ++p;
        }
        return p;
    }

    // A split container, by hand; simdjson reads each child. Returns where it ends.
    const char* readSplit(const char* at, int depth) {
        enter(depth, at);
        const bool isObject = *at == '{';
        const char closer = isObject ? '}' : ']';
        const std::uint32_t node =
            add(isObject ? JsonDocument::Type::Object : JsonDocument::Type::Array, at);
        const std::size_t firstPending = pending_.size();
        // A step only to tell the children from the root; a piece's errors name no path.
        path_.push_back({{}, 0, !isObject});
        std::optional<std::unordered_set<std::string>> seen;
        const char* p = skipSpace(at + 1);
        if (p < end_ && *p == closer) {
            ++p;
        } else {
            for (;;) {
                std::uint32_t keyBegin = 0;
                std::uint32_t keySize = 0;
                if (isObject) {
                    const char* keyEnd = p < end_ && *p == '"' ? closingQuote(p, end_) : nullptr;
                    if (!keyEnd) {
                        throw ReadAgainAtOnce{};
                    }
                    const std::string_view key = readKey(p, keyEnd + 1);
                    refuseRepeat(firstPending, key, p, seen);
                    std::tie(keyBegin, keySize) = store(key);
                    p = skipSpace(keyEnd + 1);
                    if (p == end_ || *p != ':') {
                        throw ReadAgainAtOnce{};
                    }
                    p = skipSpace(p + 1);
                }
                pending_.push_back(
                    {static_cast<std::uint32_t>(doc_.nodes_.size()), keyBegin, keySize});
                p = skipSpace(readChild(p, depth));
                if (p < end_ && *p == ',') {
                    p = skipSpace(p + 1);
                } else if (p < end_ && *p == closer) {
                    ++p;
                    break;
                } else {
                    throw ReadAgainAtOnce{};
                }
            }
        }
        path_.pop_back();
        close(node, firstPending);
        return p;
    }

    // A child of a split container, as a piece of its own. Returns where it ends.
    const char* readChild(const char* at, int depth) {
        if (at < end_ && (*at == '[' || *at == '{')) {
            const std::vector<Container>& containers = outline_->containers;
            const auto offset = static_cast<std::uint32_t>(at - begin_);
            while (nextContainer_ < containers.size() && containers[nextContainer_].open < offset) {
                ++nextContainer_;
            }
            if (nextContainer_ == containers.size() || containers[nextContainer_].open != offset) {
                throw ReadAgainAtOnce{};
            }
            const Container& container = containers[nextContainer_];
            if (container.split) {
                return readSplit(at, depth + 1);
            }
            const char* after = begin_ + container.close + 1;
            readContainerPiece(at, after, depth);
            return after;
        }
        const char* after = at;
        if (at < end_ && *at == '"') {
            after = closingQuote(at, end_);
            if (!after) {
                throw ReadAgainAtOnce{};
            }
            ++after;
        } else {
            while (after < end_ && !isSpace(*after) && *after != ',' && *after != ']' &&
                   *after != '}') {
                ++after;
            }
        }
        readScalarPiece(at, after, depth);
        return after;
    }

    // simdjson's parser for a piece, its buffers grown to fit.
    ondemand::parser& pieceParser(std::size_t length) {
        if (piecesParser_.capacity() <= length) {
            constexpr std::size_t kLeast = 16 * 1024;
            check(
                piecesParser_.allocate(std::max({length + 1, 2 * piecesParser_.capacity(), kLeast}),
                                       JsonDocument::kMaxDepth),
                nullptr);
        }
        return piecesParser_;
    }

    // An array or object in place: what follows it in the text is its padding.
    void readContainerPiece(const char* at, const char* after, int depth) {
        ++doc_.pieces_;
        const auto length = static_cast<std::size_t>(after - at);
        ondemand::document document;
        check(pieceParser(length)
                  .iterate(at, length, capacity_ - static_cast<std::size_t>(at - begin_))
                  .get(document),
              at);
        document_ = &document;
        ondemand::json_type type{};
        check(document.type().get(type), at);
        if (type == ondemand::json_type::array) {
            ondemand::array array;
            check(document.get_array().get(array), at);
            readArray(array, at, depth + 1);
        } else {
            ondemand::object object;
            check(document.get_object().get(object), at);
            readObject(object, at, depth + 1);
        }
        endPiece(document);
    }

    void endPiece(ondemand::document& document) {
        const char* rest = nullptr;
        if (document.current_location().get(rest) == simdjson::SUCCESS) {
            throw ReadAgainAtOnce{};
        }
        document_ = nullptr;
    }

    // A scalar, copied between brackets so that simdjson reads it as an element of an array, as
    // it does when the text is read at once; the values' places are mapped back to the text.
    void readScalarPiece(const char* at, const char* after, int depth) {
        ++doc_.pieces_;
        ondemand::document document = copyPiece("[", at, after, "]");
        end_ = scratch_.data() + scratch_.size();
        base_ = scratch_.data() + 1;
        shift_ = static_cast<std::uint32_t>(at - begin_);
        document_ = &document;
        ondemand::array array;
        check(document.get_array().get(array), at);
        std::size_t count = 0;
        for (auto element : array) {
            ondemand::value child;
            check(std::move(element).get(child), nullptr);
            if (count++ > 0) {
                throw ReadAgainAtOnce{};
            }
            value(child, depth);
        }
        if (count != 1) {
            throw ReadAgainAtOnce{};
        }
        endPiece(document);
        end_ = begin_ + size_;
        base_ = begin_;
        shift_ = 0;
    }

    // The text from `at` to `after` copied between `before` and `behind`, as simdjson reads it.
    ondemand::document copyPiece(std::string_view before, const char* at, const char* after,
                                 std::string_view behind) {
        scratch_.clear();
        scratch_.reserve(before.size() + static_cast<std::size_t>(after - at) + behind.size() +
                         JsonDocument::kPadding);
        scratch_.append(before).append(at, after).append(behind);
        ondemand::document document;
        check(pieceParser(scratch_.size())
                  .iterate(scratch_.data(), scratch_.size(), scratch_.capacity())
                  .get(document),
              at);
        return document;
    }

    // A member name of a split object (`at` its opening quote), read as simdjson reads
    // one when the text is read at once. Valid until the next piece is read.
    std::string_view readKey(const char* at, const char* after) {
        ondemand::document document = copyPiece("{", at, after, ":0}");
        ondemand::object object;
        check(document.get_object().get(object), at);
        std::string_view key;
        for (auto member : object) {
            ondemand::field field;
            check(std::move(member).get(field), nullptr);
            check(field.unescaped_key().get(key), at);
            break;
        }
        return key;
    }

  private:
    struct Step {
        std::string_view key;
        std::size_t index = 0;
        bool isIndex = false;
    };

    [[noreturn]] void fail(std::string reason, const char* at) const {
        if (inPieces_) {
            throw ReadAgainAtOnce{};
        }
        std::string path;
        for (const Step& step : path_) {
            if (step.isIndex) {
                path += '/';
                path += std::to_string(step.index);
            } else {
                appendPointerToken(path, step.key);
            }
        }
        const auto offset =
            static_cast<std::uint32_t>(std::clamp(at, begin_, begin_ + size_) - begin_);
        throw JsonDocument::SyntaxError(std::move(reason), std::move(path), doc_.locate(offset));
    }

    // Where simdjson stopped, or `fallback` where it cannot say.
    const char* location(const char* fallback) const {
        const char* at = nullptr;
        if (document_ && !document_->current_location().get(at) && at) {
            return at;
        }
        return fallback ? fallback : begin_ + size_;
    }

    void check(simdjson::error_code error, const char* at) const {
        if (error) {
            fail(reasonFor(error, inArray_, inObject_), location(at));
        }
    }

    void indexLines() {
        for (const char* p = begin_;
             (p = static_cast<const char*>(std::memchr(p, '\n', size_ - (p - begin_))));) {
            ++p;
            doc_.lineStarts_.push_back(static_cast<std::uint32_t>(p - begin_));
        }
    }

    std::uint32_t add(JsonDocument::Type type, const char* at) {
        const auto index = static_cast<std::uint32_t>(doc_.nodes_.size());
        JsonDocument::Node& node = doc_.nodes_.emplace_back();
        node.type = type;
        node.offset = static_cast<std::uint32_t>(at - base_) + shift_;
        return index;
    }

    std::pair<std::uint32_t, std::uint32_t> store(std::string_view text) {
        const auto begin = static_cast<std::uint32_t>(doc_.strings_.size());
        doc_.strings_.append(text);
        return {begin, static_cast<std::uint32_t>(text.size())};
    }

    // A container's children are collected until it closes, then stored side by side.
    void close(std::uint32_t node, std::size_t firstPending) {
        JsonDocument::Node& n = doc_.nodes_[node];
        n.span.begin = static_cast<std::uint32_t>(doc_.children_.size());
        n.span.count = static_cast<std::uint32_t>(pending_.size() - firstPending);
        doc_.children_.insert(doc_.children_.end(),
                              pending_.begin() + static_cast<std::ptrdiff_t>(firstPending),
                              pending_.end());
        pending_.resize(firstPending);
    }

    void value(ondemand::value& v, int depth) {
        const char* start = v.raw_json_token().data();
        ondemand::json_type type{};
        check(v.type().get(type), start);
        switch (type) {
            case ondemand::json_type::array: {
                ondemand::array array;
                check(v.get_array().get(array), start);
                readArray(array, start, depth + 1);
                return;
            }
            case ondemand::json_type::object: {
                ondemand::object object;
                check(v.get_object().get(object), start);
                readObject(object, start, depth + 1);
                return;
            }
            default:
                scalar(v, type, start);
        }
    }

    void enter(int depth, const char* start) const {
        if (depth > JsonDocument::kMaxDepth) {
            fail(reasonFor(simdjson::DEPTH_ERROR, false, false), start);
        }
    }

    void readArray(ondemand::array& array, const char* start, int depth) {
        enter(depth, start);
        const std::uint32_t node = add(JsonDocument::Type::Array, start);
        const std::size_t firstPending = pending_.size();
        const bool wasInArray = std::exchange(inArray_, true);
        const bool wasInObject = std::exchange(inObject_, false);
        path_.push_back({{}, 0, true});
        for (auto element : array) {
            ondemand::value child;
            check(std::move(element).get(child), nullptr);
            pending_.push_back({static_cast<std::uint32_t>(doc_.nodes_.size()), 0, 0});
            value(child, depth);
            ++path_.back().index;
        }
        path_.pop_back();
        inArray_ = wasInArray;
        inObject_ = wasInObject;
        close(node, firstPending);
    }

    void readObject(ondemand::object& object, const char* start, int depth) {
        enter(depth, start);
        const std::uint32_t node = add(JsonDocument::Type::Object, start);
        const std::size_t firstPending = pending_.size();
        const bool wasInArray = std::exchange(inArray_, false);
        const bool wasInObject = std::exchange(inObject_, true);
        path_.push_back({});
        std::optional<std::unordered_set<std::string>> seen;
        for (auto member : object) {
            ondemand::field field;
            check(std::move(member).get(field), nullptr);
            // The quote that opens the name (gone once the name is read).
            const char* keyAt = field.key().raw() - 1;
            std::string_view key;
            check(field.unescaped_key().get(key), keyAt);
            // simdjson's copy of the key stays put while the text is read; ours may move.
            path_.back().key = key;
            refuseRepeat(firstPending, key, keyAt, seen);
            const auto [keyBegin, keySize] = store(key);
            pending_.push_back({static_cast<std::uint32_t>(doc_.nodes_.size()), keyBegin, keySize});
            value(field.value(), depth);
        }
        path_.pop_back();
        inArray_ = wasInArray;
        inObject_ = wasInObject;
        close(node, firstPending);
    }

    // The reference keeps the last of two members of one name; a scene file that names a
    // member twice is a mistake (a second "objects" would empty the scene), so it is an error.
    // Small objects are searched, large ones hashed (a copy of each name: ours move as the
    // buffer grows), so that no text takes quadratic time.
    void refuseRepeat(std::size_t firstPending, std::string_view key, const char* at,
                      std::optional<std::unordered_set<std::string>>& seen) const {
        constexpr std::size_t kSearched = 16;
        const std::size_t members = pending_.size() - firstPending;
        bool repeated = false;
        if (members < kSearched) {
            for (std::size_t i = firstPending; i < pending_.size() && !repeated; ++i) {
                const JsonDocument::Child& other = pending_[i];
                repeated =
                    other.keySize == key.size() &&
                    std::string_view(doc_.strings_).substr(other.keyBegin, other.keySize) == key;
            }
        } else {
            if (!seen) {
                seen.emplace();
                for (std::size_t i = firstPending; i < pending_.size(); ++i) {
                    seen->emplace(doc_.strings_, pending_[i].keyBegin, pending_[i].keySize);
                }
            }
            repeated = !seen->emplace(key).second;
        }
        if (repeated) {
            fail(fmt::format("the member \"{}\" appears twice", key), at);
        }
    }

    template <class V>
    void scalar(V& v, ondemand::json_type type, const char* start) {
        switch (type) {
            case ondemand::json_type::string: {
                std::string_view text;
                check(v.get_string().get(text), start);
                const std::uint32_t node = add(JsonDocument::Type::String, start);
                const auto [begin, size] = store(text);
                doc_.nodes_[node].span = {begin, size};
                return;
            }
            case ondemand::json_type::boolean: {
                bool truth = false;
                if (path_.empty()) {
                    truth = *start == 't';
                    rootAtom(start, truth ? "true" : "false");
                } else {
                    check(v.get_bool().get(truth), start);
                }
                doc_.nodes_[add(JsonDocument::Type::Bool, start)].boolean = truth;
                return;
            }
            case ondemand::json_type::null: {
                if (path_.empty()) {
                    rootAtom(start, "null");
                } else {
                    bool isNull = false;
                    check(v.is_null().get(isNull), start);
                    if (!isNull) {
                        fail(reasonFor(simdjson::N_ATOM_ERROR, false, false), start);
                    }
                }
                add(JsonDocument::Type::Null, start);
                return;
            }
            case ondemand::json_type::number:
                number(v, start);
                return;
            default:
                fail(reasonFor(simdjson::TAPE_ERROR, inArray_, inObject_), start);
        }
    }

    // A text that is only true, false or null is read here: simdjson 3.0 takes "false\x01" for
    // false (a control character is one token with the word, so no text seems to follow it)
    // and refuses "null " (one space after it).
    void rootAtom(const char* start, std::string_view word) {
        const std::string_view rest(start, static_cast<std::size_t>(end_ - start));
        if (rest.substr(0, word.size()) != word) {
            fail(reasonFor(simdjson::T_ATOM_ERROR, false, false), start);
        }
        if (const auto p = rest.find_first_not_of(" \t\r\n", word.size());
            p != std::string_view::npos) {
            fail("unexpected text after the value", start + p);
        }
        rootReadByHand_ = true;
    }

    template <class V>
    void number(V& v, const char* start) {
        ondemand::number number;
        if (v.get_number().get(number) == simdjson::SUCCESS) {
            switch (number.get_number_type()) {
                case ondemand::number_type::signed_integer:
                    doc_.nodes_[add(JsonDocument::Type::Integer, start)].integer =
                        number.get_int64();
                    return;
                case ondemand::number_type::unsigned_integer:
                    doc_.nodes_[add(JsonDocument::Type::Unsigned, start)].unsignedInteger =
                        number.get_uint64();
                    return;
                case ondemand::number_type::floating_point_number:
                    // simdjson 3.0's own reading of a fraction of more than 19 digits can be
                    // wrong (it reads "77777000000.00000000000" as 0): ours reads the digits.
                    floatingNumber(start, false);
                    return;
            }
        }
        floatingNumber(start, true);
    }

    // A number simdjson found no integer in: a fraction, an exponent, or (`refused`) one it
    // could not read at all, such as an integer beyond 64 bits (read as a double, as the
    // reference does) or a number beyond a double's range (an error). simdjson skips a value it
    // could not read when it moves on; at the root, the rest of the text is checked here.
    void floatingNumber(const char* start, bool refused) {
        const std::string_view token(start, static_cast<std::size_t>(end_ - start));
        bool integral = false;
        std::size_t end = 0;
        if (!scanNumber(token, integral, end) ||
            (end < token.size() && !std::strchr(" \t\r\n,]}", token[end]))) {
            fail(reasonFor(simdjson::NUMBER_ERROR, false, false), start);
        }
        if (refused && path_.empty()) {
            if (token.find_first_not_of(" \t\r\n", end) != std::string_view::npos) {
                fail("unexpected text after the value", start + end);
            }
            rootReadByHand_ = true;
        }
        double floating = 0.0;
        if (std::from_chars(start, start + end, floating).ec != std::errc{}) {
            // Out of range: underflow reads as (nearly) zero, overflow is an error.
            floating = std::strtod(std::string(token.substr(0, end)).c_str(), nullptr);
        }
        if (!std::isfinite(floating)) {
            fail("a number too large", start);
        }
        // The reference reads "-0" as the integer 0.
        if (integral && floating == 0.0) {
            add(JsonDocument::Type::Integer, start);
            return;
        }
        const std::uint32_t node = add(JsonDocument::Type::Float, start);
        doc_.nodes_[node].floating = floating;
        doc_.nodes_[node].bigInteger = integral;
    }

    const char* begin_;
    std::size_t size_;
    std::size_t capacity_;
    JsonDocument& doc_;
    // The end of what is being read: the text's, or a copied piece's.
    const char* end_;
    // A node's place in the text is its place after `base_`, plus `shift_`: a copied piece's
    // first byte stands at `shift_` in the text.
    const char* base_;
    std::uint32_t shift_ = 0;
    ondemand::document* document_ = nullptr;
    // Reading in pieces.
    bool inPieces_ = false;
    const Outline* outline_ = nullptr;
    std::size_t nextContainer_ = 0;
    ondemand::parser piecesParser_;
    std::string scratch_;
    std::vector<JsonDocument::Child> pending_;
    std::vector<Step> path_;
    bool inArray_ = false;
    bool inObject_ = false;
    // A root the reader checked to the end of the text itself.
    bool rootReadByHand_ = false;
};

JsonDocument JsonDocument::parse(std::string_view text, std::size_t readableAfter, Pieces pieces) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max() - kPadding) {
        throw SyntaxError("a text of 4 GiB or more is too large", "", {1, 1});
    }
    JsonDocument document;
    if (readableAfter >= kPadding) {
        JsonReader(text, text.size() + readableAfter, document).run(pieces);
    } else {
        const simdjson::padded_string copy(text);
        JsonReader(std::string_view(copy.data(), copy.size()), copy.size() + kPadding, document)
            .run(pieces);
    }
    return document;
}

JsonDocument::Location JsonDocument::locate(std::uint32_t offset) const {
    const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    const std::uint32_t lineStart = next == lineStarts_.begin() ? 0 : *(next - 1);
    return {static_cast<std::size_t>(next - lineStarts_.begin()) + 1,
            static_cast<std::size_t>(offset - lineStart) + 1};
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
    return std::string_view(document_->strings_).substr(node().span.begin, node().span.count);
}

std::size_t JsonDocument::Value::size() const {
    return isArray() || isObject() ? node().span.count : 0;
}

JsonDocument::Value JsonDocument::Value::operator[](std::size_t index) const {
    return Value(*document_, document_->children_[node().span.begin + index].node);
}

std::string_view JsonDocument::Value::key(std::size_t index) const {
    const Child& child = document_->children_[node().span.begin + index];
    return std::string_view(document_->strings_).substr(child.keyBegin, child.keySize);
}

std::optional<JsonDocument::Value> JsonDocument::Value::find(std::string_view name) const {
    if (!isObject()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < size(); ++i) {
        if (key(i) == name) {
            return (*this)[i];
        }
    }
    return std::nullopt;
}

JsonDocument::Location JsonDocument::Value::location() const {
    return document_->locate(node().offset);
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
            out += fmt::format("{}", node().floating);
            return;
        case Type::String:
            appendQuoted(out, string());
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
                appendQuoted(out, key(i));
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
