// The text of /etc/hosts, which any administrator's tool may have written.
// Whatever it holds, the hosts document finds its block or refuses the text
// with a HostsDocumentError. From a text it accepts, the text it makes for a
// list of host names lists exactly those names, keeps everything outside the
// block as it was, and is accepted by the root helper's check, whatever bytes
// the administrator's lines hold.

#include "core/blocking/HostsDocument.h"
#include "fuzz/FuzzCheck.h"
#include "helper/HostsHelper.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrelane;

namespace {

// What the helper would say to the engine's text.
void requireTheHelperAccepts(const std::string& current, const std::string& replacement) {
    try {
        helper::validateReplacement(HostsDocument(current), HostsDocument(replacement), "hosts");
    } catch (const Error&) {
        fuzz::require(false, "the root helper accepts the text the engine makes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HostsDocument document(text);
    std::string rest;
    try {
        (void)document.managedBlock();
        (void)document.managedHosts();
        rest = document.removingManagedBlock();
    } catch (const HostsDocumentError&) {
        return 0;
    }
    requireTheHelperAccepts(text, rest);

    const std::vector<std::vector<std::string>> lists{
        {},
        {"example.com", "www.example.com", "a.b.example.org", "example.com"},
    };
    for (const auto& hosts : lists) {
        const std::string next = document.applying(hosts);
        const HostsDocument written(next);
        try {
            fuzz::require(written.managedHosts() ==
                              std::set<std::string>(hosts.begin(), hosts.end()),
                          "the block written lists exactly the hosts asked for");
            fuzz::require(written.removingManagedBlock() == rest,
                          "everything outside the block stays as it was");
        } catch (const HostsDocumentError&) {
            fuzz::require(false, "the text the engine makes has a readable block");
        }
        requireTheHelperAccepts(text, next);
    }
    return 0;
}
