#pragma once

#include <stdexcept>

namespace engine {

/// A content pack that cannot be used: unsigned, tampered, truncated, oversized, an entry that
/// would land outside its folder, a bad manifest. what() says what and where, in one line.
class PackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
