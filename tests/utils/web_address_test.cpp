#include "utils/web_address.h"

#include "utils/maker_service.h"

#include <gtest/gtest.h>

using namespace KAV::Utils;

namespace {

/// "scheme host port path", or "(none)".
std::string Told(const std::optional<SWebAddress>& address) {
    if (!address) return "(none)";
    return std::string(address->secure ? "https " : "http ") + address->host + " " +
           std::to_string(address->port) + " " + address->path;
}

std::string Parts(std::string_view text) {
    return Told(ParseWebAddress(text));
}

std::string Redirected(std::string_view from, std::string_view location) {
    return Told(FollowRedirect(*ParseWebAddress(from), location));
}

} // namespace

TEST(WebAddress, HasHostPortAndPath) {
    EXPECT_EQ(Parts("http://host/path/file?a=b"), "http host 80 /path/file?a=b");
    EXPECT_EQ(Parts("https://host.example/path"), "https host.example 443 /path");
    EXPECT_EQ(Parts("http://127.0.0.1:8080/x:y"), "http 127.0.0.1 8080 /x:y");
    EXPECT_EQ(Parts("https://a-b_c:1/"), "https a-b_c 1 /");
    EXPECT_EQ(Parts("http://host/?next=https://other/"), "http host 80 /?next=https://other/");
}

TEST(WebAddress, WithoutAPathIsTheRoot) {
    EXPECT_EQ(Parts("http://host"), "http host 80 /");
    EXPECT_EQ(Parts("https://host:8443"), "https host 8443 /");
    EXPECT_EQ(Parts("http://host?a=b"), "http host 80 /?a=b");
    EXPECT_EQ(Parts("http://host#part"), "http host 80 /");
}

TEST(WebAddress, EncodesWhatAPathCannotHoldAndDropsTheFragment) {
    EXPECT_EQ(Parts("http://host/a b\"<>\xC3\xA4%20#part"), "http host 80 /a%20b%22%3c%3e%c3%a4%20");
}

TEST(WebAddress, IsNoneWithAnotherSchemeOrAnImpossiblePart) {
    for (const auto* const text :
        {"", "http", "http:", "http:/host", "http://", "https://", "http:///path", "ftp://host/", "file:///x",
            "HTTP://host/", "httpx://host/", "http://host:/", "http://host:0/", "http://host:65536/",
            "http://host:99999999999/", "http://host:8x/", "http://host:-1/", "http://user@host/",
            "http://user:pass@host/", "http://a b/", "http://[::1]/", "http://h\xC3\xA4/", "http://host%2e/",
            "http://host\\path", "http://host/a\r\nb", "http://host/\x7F", "http://host/\t"})
        EXPECT_EQ(Parts(text), "(none)") << text;
}

TEST(WebAddress, OfARedirectMayLeaveOutItsBeginning) {
    EXPECT_EQ(Redirected("http://host:81/a/b?c", "https://other/x"), "https other 443 /x");
    EXPECT_EQ(Redirected("http://host:81/a/b?c", "//other/x"), "http other 80 /x");
    EXPECT_EQ(Redirected("http://host:81/a/b?c", "/x?y"), "http host 81 /x?y");
    EXPECT_EQ(Redirected("http://host:81/a/b?c/d", "x"), "http host 81 /a/x");
    EXPECT_EQ(Redirected("http://host:81/a/b?c", "?x:y"), "http host 81 /a/b?x:y");
    EXPECT_EQ(Redirected("https://host/a", "b"), "https host 443 /b");
}

TEST(WebAddress, OfARedirectNeverLeavesTheWebNorTls) {
    for (const auto* const location : {"", "http://host/", "ftp://host/", "file:///x", "javascript:x",
             "data:text/plain,x", "/a\r\nb", "http:x"})
        EXPECT_EQ(Redirected("https://host/", location), "(none)") << location;
}

TEST(IsWebAddress, TakesHttpAndHttpsOnly) {
    EXPECT_TRUE(IsWebAddress(u"http://host"));
    EXPECT_TRUE(IsWebAddress(u"https://host"));
    for (const auto* const text : {u"", u"http", u"http:", u"https:/", u"file:///x", u" http://host",
             u"httpx://h", u"C:/x.exe", u"--help", u"HTTP://host", u"javascript:http://"})
        EXPECT_FALSE(IsWebAddress(text));
}

TEST(PercentEncoded, KeepsLettersDigitsAndFiveMarks) {
    EXPECT_EQ(PercentEncoded("azAZ09~!()'"), "azAZ09~!()'");
    EXPECT_EQ(PercentEncoded("a&b=c d\r\n"), "a%26b%3dc%20d%0d%0a");
    EXPECT_EQ(PercentEncoded("-_.*+%"), "%2d%5f%2e%2a%2b%25");
    EXPECT_EQ(PercentEncoded("\xC3\xA4\xFF"), "%c3%a4%ff");
    EXPECT_EQ(PercentEncoded(std::string_view("\0", 1)), "%00");
    EXPECT_EQ(PercentEncoded(""), "");
}

TEST(MakerService, IsNotConfiguredByDefault) {
    const auto service = ConfiguredService();
    EXPECT_EQ(service.origin, u"");
    EXPECT_EQ(service.site, u"");
    EXPECT_EQ(service.productId, u"00000000");
#if defined(_WIN32)
    EXPECT_EQ(service.formatTag, u"vst24_win");
#endif
    EXPECT_FALSE(service.formatTag.empty());
    for (const auto& address : {VersionAddress(service), WhatsNewAddress(service), ManualAddress(service),
             SiteAddress(service), LogAddress(service)})
        EXPECT_EQ(address, u"");
}

TEST(MakerService, HasItsPages) {
    const SMakerService service{u"https://server:81", u"https://site", u"0123abcd", u"vst24_win", {}};
    EXPECT_EQ(VersionAddress(service), u"https://server:81/version.php?app_id=0123abcd&format=vst24_win");
    EXPECT_EQ(
        WhatsNewAddress(service), u"https://server:81/service/whatsnew.php?platform=win&product_id=0123abcd");
    EXPECT_EQ(ManualAddress(service), u"https://server:81/service/help.php?product_id=0123abcd");
    EXPECT_EQ(SiteAddress(service), u"https://site/?from=plugin");
    EXPECT_EQ(LogAddress(service), u"https://server:81/log.php");
}

TEST(MakerService, TakesLogsOverTlsOrOnThisMachineOnly) {
    EXPECT_EQ(LogAddress({u"http://server", {}, {}, {}, {}}), u"");
    EXPECT_EQ(LogAddress({u"http://localhost.example", {}, {}, {}, {}}), u"");
    EXPECT_EQ(LogAddress({u"http://127.0.0.1:8080", {}, {}, {}, {}}), u"http://127.0.0.1:8080/log.php");
    EXPECT_EQ(LogAddress({u"http://localhost:8080", {}, {}, {}, {}}), u"http://localhost:8080/log.php");
    EXPECT_EQ(LogAddress({u"https://server", {}, {}, {}, {}}), u"https://server/log.php");
}
