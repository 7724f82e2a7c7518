#pragma once

#include <initializer_list>
#include <string_view>

#include "engine/prefs/PreferenceStore.h"

/// The two writes of the advert mailbox (the request flags of PrefKeys).
namespace AdFlags {

/// Asks for an advert: whoever serves `flag` acts on the 1 and writes 0 back.
inline void raise(engine::PreferenceStore& prefs, std::string_view flag) {
    prefs.setInt(flag, 1);
}

/// Drops the requests in `flags`, in order (a start step's reset of requests left over).
inline void clear(engine::PreferenceStore& prefs, std::initializer_list<std::string_view> flags) {
    for (std::string_view flag : flags) {
        prefs.setInt(flag, 0);
    }
}

}  // namespace AdFlags
