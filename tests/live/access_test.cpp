// The Host a request may name, on the loopback address and beyond it, and
// the addresses the program prints to open the page at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access.h"

namespace {

// A machine with one interface beside the loopback one.
const std::vector<std::string> kMachine = {"127.0.0.1", "192.0.2.7", "::1", "2001:db8::7"};

// The server listens on one loopback address here, with no extra names and no machine addresses
// given. Loopback hosts then pass in different spellings and in either letter case, while the port
// must match exactly.
TEST(HostRule, OnLoopbackOnlyTheLoopbackNamesWithThePort) {
    const live::HostRule rule("127.0.0.1", {}, {});
    // The refused hosts are near misses. A name that merely begins with an allowed one fails, so
    // the host is compared whole and not by prefix. An IPv6 address needs its brackets and an IPv4
    // address must not have them, and the short form 127.1 is not taken for 127.0.0.1.
    const struct {
        const char* host;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:8470", true},
        {"localhost:8470", true},
        {"LocalHost:8470", true},
        {"[::1]:8470", true},
        {"127.0.0.2:8470", true},  // all of 127.0.0.0/8 is this machine
        {"[::ffff:127.0.0.1]:8470", true},
        {"[0:0:0:0:0:0:0:1]:8470", true},
        {"evil.example:8470", false},
        {"localhost.evil.example:8470", false},
        {"127.0.0.1.evil.example:8470", false},
        {"192.0.2.7:8470", false},  // an address of the machine, but not listened on
        {"127.0.0.1:8471", false},
        {"127.0.0.1", false},  // port 80 implied
        {"127.0.0.1:", false},
        {"127.0.0.1:08470x", false},
        {"::1:8470", false},
        {"[::1]8470", false},
        {"[127.0.0.1]:8470", false},
        {"127.1:8470", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(rule.allows(c.host, 8470), c.allowed) << c.host;
    // A Host without a port means port 80, so the bare name passes when that is the port served.
    EXPECT_TRUE(rule.allows("localhost", 80));
}

TEST(HostRule, BeyondLoopbackTheListenAddressTheMachinesAddressesAndTheAllowedNames) {
    // The extra names come in mixed case and with brackets, yet must match bench-pc.lan and
    // 2001:db8::9 as a browser would send them.
    const live::HostRule any("0.0.0.0", {"Bench-PC.lan", "[2001:DB8::9]"}, kMachine);
    // This rule gets no machine addresses, so beside the loopback hosts it accepts just the
    // address it listens on.
    const live::HostRule one("192.0.2.7", {}, {});
    const struct {
        const char* host;
        bool onAny;
        bool onOne;
    } cases[] = {
        {"192.0.2.7:8470", true, true},
        {"[2001:db8::7]:8470", true, false},
        {"[2001:0db8:0:0::7]:8470", true, false},
        {"bench-pc.lan:8470", true, false},
        {"[2001:db8::9]:8470", true, false},
        {"127.0.0.1:8470", true, true},
        {"localhost:8470", true, true},
        {"0.0.0.0:8470", false, false},
        {"192.0.2.8:8470", false, false},
        {"evil.example:8470", false, false},
        {"bench-pc.lan.evil.example:8470", false, false},
        {"192.0.2.7:80", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(any.allows(c.host, 8470), c.onAny) << c.host;
        EXPECT_EQ(one.allows(c.host, 8470), c.onOne) << c.host;
    }
}

TEST(Addresses, LoopbackWildcardAndWhereToOpenThePage) {
    for (const char* address : {"127.0.0.1", "127.255.0.9", "::1", "[::1]", "localhost", "LOCALHOST",
                                "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(live::is_loopback_address(address)) << address;
    }
    for (const char* address : {"0.0.0.0", "::", "192.0.2.7", "128.0.0.1", "::2", "localhost.example", ""}) {
        EXPECT_FALSE(live::is_loopback_address(address)) << address;
    }
    EXPECT_TRUE(live::is_any_address("0.0.0.0"));
    EXPECT_TRUE(live::is_any_address("::"));
    EXPECT_FALSE(live::is_any_address("127.0.0.1"));

    using Hosts = std::vector<std::string>;
    // The arguments are the address asked for, the address bound and the machine's addresses. One
    // specific address gives one host: localhost becomes the address bound, while another name is
    // kept as given. IPv6 hosts come in brackets so that a port can follow.
    EXPECT_EQ(live::openable_hosts("127.0.0.1", "127.0.0.1", kMachine), Hosts{"127.0.0.1"});
    EXPECT_EQ(live::openable_hosts("localhost", "127.0.0.1", kMachine), Hosts{"127.0.0.1"});
    EXPECT_EQ(live::openable_hosts("::1", "::1", kMachine), Hosts{"[::1]"});
    // The IPv4 wildcard lists the machine's IPv4 addresses alone, but :: lists both families, in
    // the machine's order.
    EXPECT_EQ(live::openable_hosts("0.0.0.0", "0.0.0.0", kMachine), (Hosts{"127.0.0.1", "192.0.2.7"}));
    EXPECT_EQ(live::openable_hosts("::", "::", kMachine), (Hosts{"127.0.0.1", "192.0.2.7", "[::1]", "[2001:db8::7]"}));
    EXPECT_EQ(live::openable_hosts("bench-pc.lan", "192.0.2.7", kMachine), Hosts{"bench-pc.lan"});
    // This machine's own, as the program finds them: the loopback one first.
    const Hosts machine = live::machine_addresses();
    // front() on an empty vector is undefined, so the test must stop here if there is none.
    ASSERT_FALSE(machine.empty());
    EXPECT_EQ(machine.front(), "127.0.0.1");
}

}  // namespace
