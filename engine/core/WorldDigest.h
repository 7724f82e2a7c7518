#pragma once

#include <cstdint>

#include "engine/core/LogCursor.h"

namespace engine {

class World;

/// A 64-bit digest of what decides how a world goes on: its clocks, its random generator, every
/// object (name, tag, layer, flags, scene, local position, rotation and scale) and every
/// component (its class, enabled flag and registered fields, references by slot), and the log
/// (its error count and the lines written since the previous digest). Two runs that agree on
/// every digest have made the same decisions; the first digest that differs brackets the frame
/// where they parted.
///
/// Objects and components are taken in creation order, never by address, so equal worlds give
/// equal digests in any process.
class WorldDigest {
  public:
    std::uint64_t take(World& world);

  private:
    LogCursor log_;
};

}  // namespace engine
