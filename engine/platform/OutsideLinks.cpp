/*
 * Logs each link before storing it, because storing moves the string.
 */
#include "engine/platform/OutsideLinks.h"

#include "engine/core/World.h"

namespace engine {

void OutsideLinks::open(std::string url) {
    world_.log().info("open link: " + url);
    opened_.push_back(std::move(url));
}

}  // namespace engine
