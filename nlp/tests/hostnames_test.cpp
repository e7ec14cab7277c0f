/*
 * Tests the look-ups that turn host names into IPv4 addresses and back, against a private hosts
 * file in a product tree. A test writes the file, points myenviron at a list of settings that
 * names it, and then calls the look-ups. A second fixture adds loopback TCP connections with a
 * chosen source address, so that the name given to a connected peer can be checked as well. The
 * tested code works on process-wide variables such as myenviron, localhost and the lexer's state,
 * so the order of set-up and calls matters, and tests that set localhost end by clearing it. In
 * mygethostname and getpeerhost, -1 is success and 0 is failure.
 */
#include "nlp/hostnames.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/nlpsettings.h"
#include "runtime/lexer.h"
#include "runtime/memstream.h"
#include "runtime/progenv.h"
#include "nlp/tests/sockets_testutil.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

// The four address bytes are in network order, as inet_ntoa wants them. Its static buffer is
// copied into the returned string at once, so two results can be compared. The index must lie
// before the null that ends the list.
std::string addr_text(const struct hostent *e, int i = 0) {
  in_addr a{};
  std::memcpy(&a, e->h_addr_list[i], 4);
  return inet_ntoa(a);
}

// Copies the strings, so the result does not change when a later look-up answers. A null alias
// list gives an empty vector, just as an empty list does.
std::vector<std::string> aliases(const struct hostent *e) {
  std::vector<std::string> out;
  for (char **a = e->h_aliases; a && *a; a++) out.emplace_back(*a);
  return out;
}

std::string system_hostname() {
  char buf[256] = "";
  gethostname(buf, sizeof buf);
  // gethostname need not end a name that it had to cut, so the last byte is set by hand.
  buf[255] = '\0';
  return buf;
}

// A product tree, a private hosts file and the settings of the look-ups; only the
// private file is asked unless a test lets the resolver in.
class HostNames : public ::testing::Test {
 protected:
  ProductTree tree;
  // Owns the setting strings. envp holds pointers into them and myenviron points at envp, so
  // neither vector may change while look-ups run, except through settings().
  std::vector<std::string> env;
  std::vector<char *> envp;
  std::string hostfile;

  void SetUp() override {
    // The variables below are removed from the process environment so that the settings of whoever
    // runs the tests do not mix with those a test hands over in myenviron.
    setlocale(LC_ALL, "C");
    for (const char *v : {"NLP_HOSTFILE", "NLP_ONLYHOSTFILE", "ALPHA_HOSTS", "STRIP_DOMAIN",
                          "NLP_HOSTNAME", "NLP_DOMAINNAME"})
      unsetenv(v);
    hostfile = tree.path("etc/hosts.nlp");
  }
  // The settings, as main hands the environment over.
  void settings(std::vector<std::string> vars) {
    env = std::move(vars);
    envp.clear();
    // Pointers are taken only after the whole list has been moved into env: a short string may
    // keep its text inside the string object, so moving it later would leave the pointer stale.
    for (auto &s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    myenviron = envp.data();
  }
  // Replaces the file and the whole list of settings. A test that needs a further setting must
  // call settings() afterwards and repeat the file settings there. With only false,
  // NLP_ONLYHOSTFILE is left out and the resolver may answer what the file does not.
  void hosts(const std::string &content, bool only = true) {
    tree.write("etc/hosts.nlp", content);
    std::vector<std::string> vars = {"NLP_HOSTFILE=" + hostfile};
    if (only) vars.push_back("NLP_ONLYHOSTFILE=1");
    settings(vars);
  }
};

// The first word after the address is the official name and the rest are aliases. Asking for any
// of the three names must give the same entry, with alpha.site.test as h_name and never repeated
// among the aliases.
TEST_F(HostNames, QuotedAddressWithNameAndAliases) {
  hosts("# site hosts\n"
        "\"127.0.0.3\" alpha.site.test alpha al2 # main server\n"
        "\"127.0.0.4\" beta\n");
  for (const char *name : {"alpha.site.test", "alpha", "al2"}) {
    struct hostent *e = mygethostbyname(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_STREQ(e->h_name, "alpha.site.test");
    EXPECT_EQ(aliases(e), (std::vector<std::string>{"alpha", "al2"}));
    EXPECT_EQ(e->h_addrtype, AF_INET);
    EXPECT_EQ(e->h_length, 4);
    EXPECT_EQ(addr_text(e), "127.0.0.3");
    EXPECT_EQ(e->h_addr_list[1], nullptr);
  }
  struct hostent *e = mygethostbyname("beta");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->h_name, "beta");
  EXPECT_EQ(aliases(e), std::vector<std::string>{});
  EXPECT_EQ(addr_text(e), "127.0.0.4");
}

// Quotes are optional: an unquoted word, digits first or not, runs to the next
// blank; only a blank (or a comment) separates words.
TEST_F(HostNames, UnquotedWordsRunToTheNextBlank) {
  const struct {
    const char *file;
    const char *name;      // looked up
    const char *official;  // answered
    std::vector<std::string> aliases;
    const char *addr;
  } cases[] = {
      {"127.0.0.3 alpha\n", "alpha", "alpha", {}, "127.0.0.3"},
      {"127.0.0.3\talpha.site.test al2 # main server\n", "al2", "alpha.site.test", {"al2"}, "127.0.0.3"},
      {"  127.0.0.4   beta", "beta", "beta", {}, "127.0.0.4"},  // no final line feed
      {"\"127.0.0.5\" 3d.site.test 3d\n", "3d", "3d.site.test", {"3d"}, "127.0.0.5"},
      {"127.0.0.6 4th 5th.site.test\n", "5th.site.test", "4th", {"5th.site.test"}, "127.0.0.6"},
      {"2130706439 gamma\n", "gamma", "gamma", {}, "127.0.0.7"},  // one decimal number
      {"127 .0.0.8 delta\n", "delta", ".0.0.8", {"delta"}, "0.0.0.127"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    hosts(c.file);
    struct hostent *e = mygethostbyname(c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->h_name, c.official);
    EXPECT_EQ(aliases(e), c.aliases);
    EXPECT_EQ(addr_text(e), c.addr);
  }
  // The unquoted address text is found by the reverse look-up as well.
  hosts("127.0.0.3 alpha\n\"127.0.0.4\" beta\n");
  in_addr a{};
  inet_aton("127.0.0.3", &a);
  struct hostent *e = mygethostbyaddr(&a, 4, AF_INET);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->h_name, "alpha");
}

TEST_F(HostNames, LineWithOnlyAnAddressNeverMatches) {
  // Without a name on the line there is nothing to answer, so the reverse search skips it even
  // though the address text is equal. readhostfile takes a name or an address text, with null for
  // the other, and 0 means no match.
  hosts("\"127.0.0.7\"\n\"127.0.0.8\" # a comment\n");
  readhostprefs();
  EXPECT_EQ(readhostfile(nullptr, "127.0.0.7"), 0);
  EXPECT_EQ(readhostfile(nullptr, "127.0.0.8"), 0);
  in_addr a{};
  inet_aton("127.0.0.7", &a);
  EXPECT_EQ(mygethostbyaddr(&a, 4, AF_INET), nullptr);
}

TEST_F(HostNames, ReverseLookupByAddressText) {
  hosts("\"127.0.0.3\" alpha.site.test alpha\n\"127.0.0.4\" beta\n");
  in_addr a{};
  inet_aton("127.0.0.4", &a);
  struct hostent *e = mygethostbyaddr(&a, 4, AF_INET);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->h_name, "beta");
  // Only IPv4 of length 4.
  EXPECT_EQ(mygethostbyaddr(&a, 4, AF_INET6), nullptr);
  EXPECT_EQ(mygethostbyaddr(&a, 3, AF_INET), nullptr);
}

TEST_F(HostNames, OnlyHostFileNeverAsksTheResolver) {
  hosts("\"127.0.0.3\" alpha\n");
  // The resolver knows "localhost"; the private file alone does not.
  EXPECT_EQ(mygethostbyname("localhost"), nullptr);
  // A failed look-up answers the address 0 and puts a code through the second argument. Callers
  // that do not want the code pass null, as the conversion tests do.
  uint16_t err = 0;
  EXPECT_EQ(getninaddr("localhost", &err), 0u);
  EXPECT_EQ(err, 15);
}

TEST_F(HostNames, ResolverAnswersWhenTheFileDoesNot) {
  hosts("\"127.0.0.3\" alpha\n", false);
  // A dotted address is answered by the resolver from the text itself, so this needs no name
  // server, and the file has no such entry that could answer instead.
  struct hostent *e = mygethostbyname("127.0.0.9");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(addr_text(e), "127.0.0.9");
}

TEST_F(HostNames, UnreadableFileCountsAsNoMatch) {
  settings({"NLP_HOSTFILE=" + tree.path("etc/none"), "NLP_ONLYHOSTFILE=1"});
  // readhostfile tells an unreadable file, -2, from a file without a match, 0. mygethostbyname
  // turns both into null when only the file may be asked.
  EXPECT_EQ(readhostfile("alpha", nullptr), -2);
  EXPECT_EQ(mygethostbyname("alpha"), nullptr);
}

TEST_F(HostNames, EditsTakeEffectAtOnce) {
  hosts("\"127.0.0.3\" alpha\n");
  ASSERT_NE(mygethostbyname("alpha"), nullptr);
  // The second look-up must read the file again. An answer kept from the first one would still
  // give 127.0.0.3.
  tree.write("etc/hosts.nlp", "\"127.0.0.5\" alpha\n");
  struct hostent *e = mygethostbyname("alpha");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(addr_text(e), "127.0.0.5");
}

TEST_F(HostNames, NameOnTwoLinesAnswersTheAddressOfTheLineFound) {
  hosts("\"127.0.0.6\" twice\n\"127.0.0.5\" twice\n");
  in_addr a{};
  inet_aton("127.0.0.5", &a);
  ASSERT_NE(mygethostbyaddr(&a, 4, AF_INET), nullptr);
  struct hostent *e = mygethostbyname("twice");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(addr_text(e), "127.0.0.6");
}

TEST_F(HostNames, CallersLexingIsUndisturbed) {
  hosts("\"127.0.0.3\" alpha\n");
  char text[] = "first second";
  // The lexer reads from thenlspc up to nlslimit, which points just past the last character.
  // nlscarlu is zeroed so that no look-ahead character from earlier reading comes before the text.
  thenlspc = text;
  nlslimit = text + std::strlen(text);
  nlscarlu = 0;
  ASSERT_EQ(nlsgetmot(NLS_MEMSTREAM), MOT_WORD);
  // The look-up reads words of its own between the caller's two. The caller's position and limit
  // must be back afterwards, or the next word would not be "second".
  ASSERT_NE(mygethostbyname("alpha"), nullptr);
  ASSERT_EQ(nlsgetmot(NLS_MEMSTREAM), MOT_WORD);
  EXPECT_STREQ(nlsmotlu, "second");
  // Both pointers lead into the local array, which ends with this test.
  thenlspc = nlslimit = nullptr;
}

TEST_F(HostNames, AddressConversions) {
  // The second quoted word looks like an address but stands where the official name goes.
  // myinet_addr only converts text, so even the listed name gamma gives 0xffffffff, while the
  // other two calls also search the file and answer 0 on failure. getninaddr answers in network
  // order and gethinaddr in host order.
  hosts("\"127.0.0.4\" \"10.1.2.3\" gamma\n");
  EXPECT_EQ(myinet_addr("127.0.0.1"), htonl(0x7f000001));
  EXPECT_EQ(myinet_addr("NOTDEFINED"), 0xffffffffu);
  EXPECT_EQ(myinet_addr("gamma"), 0xffffffffu);
  EXPECT_EQ(getninaddr("NOTDEFINED", nullptr), 0u);
  EXPECT_EQ(getninaddr("127.0.0.1", nullptr), htonl(0x7f000001));
  EXPECT_EQ(gethinaddr("gamma", nullptr), 0x7f000004u);
  EXPECT_EQ(getninaddr("gamma", nullptr), htonl(0x7f000004));
  // Without ALPHA_HOSTS the dotted text is an address ...
  EXPECT_EQ(gethinaddr("10.1.2.3", nullptr), 0x0a010203u);
}

TEST_F(HostNames, AlphaHostsMakesDigitsAName) {
  tree.write("etc/hosts.nlp", "\"127.0.0.4\" \"10.1.2.3\" gamma\n");
  settings({"NLP_HOSTFILE=" + hostfile, "NLP_ONLYHOSTFILE=1", "ALPHA_HOSTS=0123456789"});
  EXPECT_EQ(myinet_addr("10.1.2.3"), 0xffffffffu);
  // ... and with it, the same text is looked up as a name.
  EXPECT_EQ(gethinaddr("10.1.2.3", nullptr), 0x7f000004u);
  EXPECT_EQ(gethinaddr("127.0.0.1", nullptr), 0u);
}

TEST_F(HostNames, LocalHostNameIsQualifiedAndLowered) {
  std::string sys = system_hostname();
  std::string low = sys;
  for (auto &c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // For a system name Box the line reads box.Dom.Test Box. The look-up of Box finds the qualified
  // official name, and the answer is box.dom.test, in lower case. A system name that already has a
  // dot is only lowered.
  hosts("\"127.0.0.2\" " + low + ".Dom.Test " + sys + "\n\"127.0.0.3\" other\n");
  char buf[255];
  ASSERT_EQ(mygethostname(buf, sizeof buf), -1);
  if (sys.find('.') == std::string::npos)
    EXPECT_EQ(std::string(buf), low + ".dom.test");
  else
    EXPECT_EQ(std::string(buf), low);
}

TEST_F(HostNames, NlpHostnameReplacesOnlyWithTheSameAddress) {
  std::string sys = system_hostname();
  tree.write("etc/hosts.nlp", "\"127.0.0.2\" " + sys + " Alias.Same\n\"127.0.0.3\" elsewhere\n");
  struct Case {
    const char *setting;
    int result;
    const char *name;  // null: the system name
  } cases[] = {
      {"Alias.Same", -1, "Alias.Same"},
      {"elsewhere", -1, nullptr},
      {"unknown-host", -1, nullptr},
  };
  for (const auto &c : cases) {
    settings({"NLP_HOSTFILE=" + hostfile, "NLP_ONLYHOSTFILE=1", "STRIP_DOMAIN=1",
              std::string("NLP_HOSTNAME=") + c.setting});
    // The strip setting is taken into nlp_strip_domain here, so this must follow settings() and
    // come before the name is asked for.
    rhostby_init();
    char buf[255];
    ASSERT_EQ(mygethostname(buf, sizeof buf), c.result) << c.setting;
    std::string want = c.name ? c.name : sys.substr(0, sys.find('.'));
    if (!c.name)
      for (auto &ch : want) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(std::string(buf), want) << c.setting;
  }
  settings({"NLP_HOSTFILE=" + hostfile, "NLP_ONLYHOSTFILE=1", "NLP_HOSTNAME=" + std::string(20, 'x')});
  // Twenty characters do not fit into sixteen bytes. The call then answers 0, where the unknown
  // name above still gave -1.
  char small[16];
  EXPECT_EQ(mygethostname(small, sizeof small), 0);
}

TEST_F(HostNames, StripDomainCutsTheLocalName) {
  std::string sys = system_hostname();
  // The official name has a domain whatever the system's name looks like, so the missing dot at
  // the end shows that the cut was made.
  hosts("\"127.0.0.2\" " + sys + ".dom.test " + sys + "\n");
  settings({"NLP_HOSTFILE=" + hostfile, "NLP_ONLYHOSTFILE=1", "STRIP_DOMAIN=1"});
  EXPECT_EQ(rhostby_init(), -1);
  EXPECT_EQ(nlp_strip_domain, 1);
  char buf[255];
  ASSERT_EQ(mygethostname(buf, sizeof buf), -1);
  EXPECT_EQ(std::strchr(buf, '.'), nullptr);
}

TEST_F(HostNames, DomainNameAndQualifiedNames) {
  settings({"NLP_DOMAINNAME=Dom.Test"});
  char dom[64];
  ASSERT_EQ(mygetdomainname(dom, sizeof dom), -1);
  EXPECT_STREQ(dom, "dom.test");
  char tiny[4];
  EXPECT_EQ(mygetdomainname(tiny, sizeof tiny), 0);

  // The size counts the terminator: host.dom.test has 13 characters and needs 14 bytes, so 14
  // succeeds and 13 fails with the name left as it was. A dot already at the end is not doubled.
  const struct {
    const char *name;
    int size;
    int result;
    const char *after;
  } rows[] = {
      {"host", 64, -1, "host.Dom.Test"},
      {"host.", 64, -1, "host.Dom.Test"},
      {"host", 14, -1, "host.Dom.Test"},
      {"host", 13, 0, "host"},
  };
  for (const auto &r : rows) {
    char buf[64];
    std::strcpy(buf, r.name);
    // The domain is lowered by the look-up.
    EXPECT_EQ(hosttoFQDN(buf, r.size), r.result) << r.name << " " << r.size;
    std::string want = r.after;
    for (auto &c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(buf), want) << r.name << " " << r.size;
  }
}

TEST_F(HostNames, LocalDomain) {
  // The names are string literals behind a cast, so the tested code must not write through
  // localhost. A name without a domain counts as local, domains are compared without regard to
  // case, and a localhost without a domain makes every domain asked here local.
  localhost = const_cast<char *>("me.dom.test");
  EXPECT_EQ(local_domain("other"), 1);
  EXPECT_EQ(local_domain("other.DOM.test"), 1);
  EXPECT_EQ(local_domain("other.else.test"), 0);
  localhost = const_cast<char *>("me");
  EXPECT_EQ(local_domain("other.else.test"), 1);
  localhost = nullptr;
}

TEST_F(HostNames, IsLocalHost) {
  localhost = const_cast<char *>("me.dom.test");
  // The first line gives four names the address of localhost. me2.dom.test and plain are local
  // through that address, far.dom.test has another address and nowhere has none.
  hosts("\"127.0.0.2\" me.dom.test me2.dom.test plain other.else.test\n"
        "\"127.0.0.3\" far.dom.test\n");
  EXPECT_EQ(is_local_host("LOCALHOST"), -1);
  EXPECT_EQ(is_local_host("me2.dom.test"), -1);
  EXPECT_EQ(is_local_host("plain"), -1);
  EXPECT_EQ(is_local_host("far.dom.test"), 0);
  EXPECT_EQ(is_local_host("nowhere"), 0);
  // Another domain part is no local host, whatever its address.
  EXPECT_EQ(is_local_host("other.else.test"), 0);
  localhost = nullptr;
}

TEST_F(HostNames, LocalhostIsLocalWithoutAnyLookUp) {
  // With no readable file and no localhost, the word itself must be enough, in either case of
  // letters. Any other name needs an address, and me gets none.
  settings({"NLP_HOSTFILE=" + tree.path("etc/none"), "NLP_ONLYHOSTFILE=1"});
  localhost = nullptr;
  EXPECT_EQ(is_local_host("LocalHost"), -1);
  EXPECT_EQ(is_local_host("me"), 0);
}

// A connection from a given 127.x address to a listener on 127.0.0.1; answers the
// accepted socket (the two other descriptors are closed by the fixture).
class Peer : public HostNames {
 protected:
  // Holds the listener, the client and the accepted socket until the test ends, so the connection
  // is still open when getpeerhost asks for its other end. Tests must not close the returned
  // socket themselves, as it would be closed twice.
  std::vector<int> fds;
  void TearDown() override {
    for (int fd : fds) close(fd);
  }
  // A port of 0 lets the system choose one. The answer is -1 when the source address or port
  // cannot be bound, which ReservedPortFlag uses to try the next port.
  int accepted_from(const char *from, int from_port = 0) {
    int port = 0;
    int lfd = nlptest::listener(1, &port);
    fds.push_back(lfd);
    EXPECT_GE(lfd, 0);
    sockaddr_in sa = nlptest::loopback(port);
    int cfd = socket(AF_INET, SOCK_STREAM, 0);
    fds.push_back(cfd);
    int one = 1;
    setsockopt(cfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in ca{};
    ca.sin_family = AF_INET;
    inet_aton(from, &ca.sin_addr);
    ca.sin_port = htons(static_cast<uint16_t>(from_port));
    // Binding before connecting fixes the source address that the accepting side sees; otherwise
    // the system would choose it.
    if (bind(cfd, reinterpret_cast<sockaddr *>(&ca), sizeof ca) != 0) return -1;
    // The connection completes in the listener's queue before accept is called, so one thread can
    // play both sides.
    EXPECT_EQ(connect(cfd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    int afd = accept(lfd, nullptr, nullptr);
    fds.push_back(afd);
    return afd;
  }
};

TEST_F(Peer, ConfirmedNameIsTheForwardOfficialName) {
  localhost = const_cast<char *>("me.dom.test");
  const struct {
    const char *file;
    const char *name;
  } cases[] = {
      {"\"127.0.0.5\" peer peer.dom.test\n", "peer"},
      {"\"127.0.0.5\" peer.other.test\n", "peer.other.test"},
  };
  for (const auto &c : cases) {
    hosts(c.file);
    int fd = accepted_from("127.0.0.5");
    ASSERT_GE(fd, 0);
    char buf[256];
    // Starts at a value that is no valid answer, so the 0 checked below must have been written by
    // getpeerhost. The client's port was chosen by the system and is not a reserved one.
    int resv = -7;
    ASSERT_EQ(getpeerhost(buf, fd, &resv), -1) << c.file;
    EXPECT_STREQ(buf, c.name);
    EXPECT_EQ(resv, 0);
  }
  localhost = nullptr;
}

TEST_F(Peer, ReversedNameWithoutTheForwardAddressIsRefused) {
  localhost = const_cast<char *>("me.dom.test");
  struct Case {
    const char *file;
  } cases[] = {
      // Same domain, forward entry lacks the peer's address.
      {"\"127.0.0.6\" liar.dom.test\n\"127.0.0.5\" liar.dom.test\n"},
      // Another domain: checked all the same.
      {"\"127.0.0.6\" liar.other.test\n\"127.0.0.5\" liar.other.test\n"},
  };
  for (const auto &c : cases) {
    hosts(c.file);
    int fd = accepted_from("127.0.0.5");
    ASSERT_GE(fd, 0);
    char buf[256] = "untouched";
    int resv = 0;
    EXPECT_EQ(getpeerhost(buf, fd, &resv), 0) << c.file;
    EXPECT_STREQ(buf, "untouched");
  }
  localhost = nullptr;
}

TEST_F(Peer, UnknownPeerAndStrippedDomain) {
  localhost = const_cast<char *>("me.dom.test");
  hosts("\"127.0.0.5\" peer.dom.test\n");
  int fd = accepted_from("127.0.0.8");
  char buf[256];
  int resv = 0;
  // A peer whose address is on no line and a descriptor that is not open are both plain failures.
  EXPECT_EQ(getpeerhost(buf, fd, &resv), 0);
  EXPECT_EQ(getpeerhost(buf, -1, &resv), 0);

  // The line now lists the short name too, so peer is found with the peer's address as well as
  // peer.dom.test.
  tree.write("etc/hosts.nlp", "\"127.0.0.5\" peer.dom.test peer\n");
  settings({"NLP_HOSTFILE=" + hostfile, "NLP_ONLYHOSTFILE=1", "STRIP_DOMAIN=1"});
  rhostby_init();
  fd = accepted_from("127.0.0.5");
  ASSERT_EQ(getpeerhost(buf, fd, &resv), -1);
  EXPECT_STREQ(buf, "peer");
  localhost = nullptr;
}

TEST_F(Peer, ReservedPortFlag) {
  if (geteuid() != 0) GTEST_SKIP() << "binding a reserved port needs the super-user";
  hosts("\"127.0.0.5\" peer\n");
  int fd = -1;
  // A port in use makes accepted_from answer -1 and the loop moves down to the next, from 1000 to
  // 601 at the lowest. All of these are below 1024, so the flag must come out as 1.
  for (int port = 1000; port > 600 && fd < 0; port--) fd = accepted_from("127.0.0.5", port);
  ASSERT_GE(fd, 0);
  char buf[256];
  int resv = 0;
  ASSERT_EQ(getpeerhost(buf, fd, &resv), -1);
  EXPECT_EQ(resv, 1);
}
}  // namespace
