/*
 * Reports the kind of network connection from a state set by hand or, without one, from a fresh
 * walk over the system's interface list.
 */
#include "engine/content/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <string_view>

namespace engine {

namespace {
bool isCarrierInterface(std::string_view name) {
    // Matches by prefix, so numbered names count: "rmnet0" is carrier data, "wlan0" is not.
    for (std::string_view prefix : {"rmnet", "wwan", "ccmni", "pdp", "usb"}) {
        if (name.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}
}  // namespace

NetworkReachability Reachability::current() const {
    return override_ ? *override_ : fromInterfaces();
}

NetworkReachability Reachability::fromInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return NetworkReachability::NotReachable;
    }
    NetworkReachability state = NetworkReachability::NotReachable;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        const unsigned flags = item->ifa_flags;
        // getifaddrs may list an interface without an address, so the pointer is tested before the
        // family is read.
        if (!item->ifa_addr || !(flags & IFF_UP) || !(flags & IFF_RUNNING) ||
            (flags & IFF_LOOPBACK)) {
            continue;
        }
        const int family = item->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) {
            continue;
        }
        // A local network wins at once, while carrier data is only noted: "rmnet0" followed by
        // "wlan0" still gives the local network.
        if (!isCarrierInterface(item->ifa_name)) {
            state = NetworkReachability::ReachableViaLocalAreaNetwork;
            break;
        }
        state = NetworkReachability::ReachableViaCarrierDataNetwork;
    }
    freeifaddrs(list);
    return state;
}

}  // namespace engine
