#include "daemon/hostentries.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/version.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

std::uint32_t addr(const char *dotted) { return inet_addr(dotted); }

int mode_of(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A product tree whose daemon directory receives "rhost.lst" and "nlp.id", an empty
// host list as on the backup server, and a private log at level 60.
class HostList : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    ASSERT_EQ(set_dirvusk(), -1);
    ASSERT_EQ(set_dirnlp(), -1);
    setenv("HLTLOGLEVEL", "60", 1);
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "HLT", "t", 0), 0);
    hostlist = newlist();
    srv_part_id = 0x6553f164;
    support_multihomed = -1;
  }
  std::string rhost() { return tree.read("etc/rhost.lst"); }
  std::string rhost_path() { return tree.daemon_dir() + "/rhost.lst"; }
  bool logged(const std::string &text) {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1").find(text) != std::string::npos;
  }

  // addhost with an id buffer; returns the id the entry got, "!" on failure.
  std::string add(const char *id, const char *name, int port, const char *vname, const char *dotted,
                  const char *version = "V1", int points = 997, int *changed = nullptr) {
    char buf[HOSTID_SIZE];
    std::snprintf(buf, sizeof buf, "%s", id);
    int ch = 0;
    if (addhost(buf, name, port, vname, addr(dotted), version, points, &ch) != -1) return "!";
    if (changed) *changed = ch;
    return buf;
  }
  // One entry's properties in chain order, "NAME=value" joined by blanks.
  static std::string props(plist_elem *e) {
    std::string s;
    for (plist_prop *p = e ? e->props : nullptr; p; p = p->next)
      s += (s.empty() ? "" : " ") + std::string(p->name) + "=" + (p->value ? p->value : "");
    return s;
  }
  static plist_elem *by_id(const char *id) { return xlefind(hostlist, id, HOST_ID); }
};

TEST_F(HostList, FileHoldsOneBlockPerHostNewestFirstMode0644) {
  ASSERT_EQ(add("abc", "alpha", 617, nullptr, "127.0.0.3"), "abc");
  ASSERT_EQ(add("d1", "beta", 0, "virt", "10.1.2.3", "4.3.0-1", 0), "d1");
  umask(0);
  ASSERT_EQ(savehostlist(), -1);
  EXPECT_EQ(rhost(),
            "ITEM\t{\n"
            "\t\"INETADDR\"\t\"10.1.2.3\"\n"
            "\t\"INETNUM\"\t\"167838211\"\n"
            "\t\"VERSION\"\t\"4.3.0-1\"\n"
            "\t\"NUMPOINTS\"\t\"0\"\n"
            "\t\"ID\"\t\"d1\"\n"
            "\t\"ISDIR\"\t\"h\"\n"
            "\t\"VNAME\"\t\"virt\"\n"
            "\t\"NOM\"\t\"beta\"\n"
            "}\n\n"
            "ITEM\t{\n"
            "\t\"INETADDR\"\t\"127.0.0.3\"\n"
            "\t\"INETNUM\"\t\"2130706435\"\n"
            "\t\"VERSION\"\t\"V1\"\n"
            "\t\"NUMPOINTS\"\t\"997\"\n"
            "\t\"ID\"\t\"abc\"\n"
            "\t\"ISDIR\"\t\"h\"\n"
            "\t\"PORT\"\t\"617\"\n"
            "\t\"NOM\"\t\"alpha\"\n"
            "}\n\n");
  EXPECT_EQ(mode_of(rhost_path()), 0644);
}

// Values from remote registrations are quoted whole, however long, and read back whole
// when they fit the reader's 1023 characters.
TEST_F(HostList, LongQuotedValuesAreWrittenWholeAndReadBack) {
  std::string name(1023, '"');
  for (size_t i = 0; i < name.size(); i += 3) name[i] = '\\';
  ASSERT_EQ(add("q1", name.c_str(), 0, nullptr, "10.0.0.9"), "q1");
  ASSERT_EQ(savehostlist(), -1);
  std::string escaped;
  for (char c : name) escaped += std::string("\\") + c;
  EXPECT_NE(rhost().find("\t\"NOM\"\t\"" + escaped + "\"\n"), std::string::npos);

  razlist(hostlist);
  myhostid[0] = 0;
  localhost = const_cast<char *>("srv");
  ASSERT_EQ(loadhostlist(), -1);
  plist_elem *e = by_id("q1");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(*xgetprop(e, HOST_NOM)), name);
}

TEST_F(HostList, UnwritableFileIsLoggedAndListKept) {
  ASSERT_EQ(add("a", "alpha", 0, nullptr, "10.0.0.1"), "a");
  ASSERT_EQ(mkdir(rhost_path().c_str(), 0755), 0);
  EXPECT_EQ(savehostlist(), 0);
  EXPECT_TRUE(logged("Warning - could not write remote hosts files `" + rhost_path() + "'"));
  EXPECT_NE(by_id("a"), nullptr);
}

// Registrations of one host (found by its id) in turn: the properties of its entry
// after each, and whether the file needed writing.
struct Step {
  const char *name;
  const char *vname;
  int port;
  const char *version;
  int points;
  const char *dotted;
  bool changed;
  const char *expect;  // the entry's properties in chain order
};

void run_steps(HostList *, const std::vector<Step> &steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step &s = steps[i];
    char id[HOSTID_SIZE] = "h1";
    int changed = 0;
    ASSERT_EQ(addhost(id, s.name, s.port, s.vname, inet_addr(s.dotted), s.version, s.points, &changed), -1)
        << "step " << i;
    EXPECT_EQ(changed != 0, s.changed) << "step " << i;
    std::string got;
    for (plist_prop *p = xlefind(hostlist, "h1", HOST_ID)->props; p; p = p->next)
      got += (got.empty() ? "" : " ") + std::string(p->name) + "=" + p->value;
    EXPECT_EQ(got, s.expect) << "step " << i;
  }
}

const std::string kBase = "INETADDR=10.0.0.1 INETNUM=167772161 VERSION=V1 NUMPOINTS=997 ID=h1 ISDIR=h";

TEST_F(HostList, RenamesKeepTheFirstOldNameUntilTheHostGoesBack) {
  const std::string b = kBase + " PORT=617";
  const std::string e[] = {
      b + " NOM=alpha",
      "OLDNAME=alpha " + b + " NOM=beta",   // renamed
      "OLDNAME=alpha " + b + " NOM=gamma",  // renamed again: the first OLDNAME stays
      b + " NOM=alpha",                     // back to the old name: OLDNAME gone
      kBase + " NOM=alpha",                 // port 0 removes PORT
      "INETADDR=10.0.0.1 INETNUM=167772161 VERSION=V2 NUMPOINTS=5 ID=h1 ISDIR=h NOM=alpha",
      "INETADDR=10.0.0.1 INETNUM=167772161 VERSION=V2 NUMPOINTS=6 ID=h1 ISDIR=h NOM=alpha",
      "INETADDR=10.0.0.2 INETNUM=167772162 VERSION=V2 NUMPOINTS=6 ID=h1 ISDIR=h NOM=alpha",
  };
  run_steps(this, {
                      {"alpha", nullptr, 617, "V1", 997, "10.0.0.1", true, e[0].c_str()},
                      {"alpha", "", 617, "V1", 997, "10.0.0.1", false, e[0].c_str()},  // identical
                      {"beta", nullptr, 617, "V1", 997, "10.0.0.1", true, e[1].c_str()},
                      {"gamma", nullptr, 617, "V1", 997, "10.0.0.1", true, e[2].c_str()},
                      {"alpha", nullptr, 617, "V1", 997, "10.0.0.1", true, e[3].c_str()},
                      {"alpha", nullptr, 0, "V1", 997, "10.0.0.1", true, e[4].c_str()},
                      {"alpha", nullptr, 0, "V1", 997, "10.0.0.1", false, e[4].c_str()},
                      {"alpha", nullptr, 0, "V2", 5, "10.0.0.1", true, e[5].c_str()},
                      {"alpha", nullptr, 0, "", 6, "10.0.0.1", false, e[6].c_str()},  // points alone
                      {"alpha", nullptr, 0, "", 6, "10.0.0.2", true, e[7].c_str()},
                  });
}

TEST_F(HostList, VirtualNamesFollowTheSameRules) {
  const std::string b = kBase + " PORT=617";
  const std::string e[] = {
      b + " NOM=alpha",
      "VNAME=virt OLDNAME=alpha " + b + " NOM=alpha",   // adds a virtual name
      "VNAME=virt2 OLDNAME=alpha " + b + " NOM=alpha",  // another one: the first OLDNAME stays
      "VNAME=alpha " + b + " NOM=alpha",                // back to the old name as virtual name
      b + " NOM=alpha",                                 // drops a virtual name equal to the name
      "VNAME=v3 OLDNAME=alpha " + b + " NOM=alpha",
      "OLDNAME=alpha " + b + " NOM=omega",              // drops it for another name
      "VNAME=zeta OLDNAME=alpha " + b + " NOM=omega",
      "OLDNAME=alpha " + b + " NOM=zeta",               // drops it for the same name: NOM takes it
  };
  run_steps(this, {
                      {"alpha", nullptr, 617, "V1", 997, "10.0.0.1", true, e[0].c_str()},
                      {"alpha", "virt", 617, "V1", 997, "10.0.0.1", true, e[1].c_str()},
                      {"alpha", "virt", 617, "V1", 997, "10.0.0.1", false, e[1].c_str()},  // identical
                      {"alpha", "virt2", 617, "V1", 997, "10.0.0.1", true, e[2].c_str()},
                      {"alpha", "alpha", 617, "V1", 997, "10.0.0.1", true, e[3].c_str()},
                      {"alpha", nullptr, 617, "V1", 997, "10.0.0.1", true, e[4].c_str()},
                      {"alpha", "v3", 617, "V1", 997, "10.0.0.1", true, e[5].c_str()},
                      {"omega", nullptr, 617, "V1", 997, "10.0.0.1", true, e[6].c_str()},
                      {"omega", "zeta", 617, "V1", 997, "10.0.0.1", true, e[7].c_str()},
                      {"zeta", nullptr, 617, "V1", 997, "10.0.0.1", true, e[8].c_str()},
                  });
}

TEST_F(HostList, NewHostsGetAnIdUniqueInTheList) {
  std::string first = add("", "a", 0, nullptr, "10.0.0.1");
  ASSERT_EQ(first.rfind("6553f164", 0), 0u) << first;
  EXPECT_EQ(first.size(), 16u);
  // A second host in the same second gets the next clock value.
  std::string second = add("", "b", 0, nullptr, "10.0.0.2");
  ASSERT_NE(second, first);
  EXPECT_EQ(std::stoul(second.substr(8), nullptr, 16), std::stoul(first.substr(8), nullptr, 16) + 1);
  // An id the server does not know is kept as it is.
  EXPECT_EQ(add("feed", "c", 0, nullptr, "10.0.0.3"), "feed");
  // newhostid keeps a free id and replaces one that an entry has.
  char buf[HOSTID_SIZE] = "free";
  newhostid(buf);
  EXPECT_STREQ(buf, "free");
  std::snprintf(buf, sizeof buf, "%s", "feed");
  newhostid(buf);
  EXPECT_EQ(std::string(buf).rfind("6553f164", 0), 0u);
}

TEST_F(HostList, AnAddressThatDoesNotParseIsAllBitsSet) {
  ASSERT_EQ(add("x", "bad", 0, nullptr, "not.an.address"), "x");
  EXPECT_EQ(props(by_id("x")),
            "INETADDR=255.255.255.255 INETNUM=4294967295 VERSION=V1 NUMPOINTS=997 ID=x ISDIR=h NOM=bad");
}

TEST_F(HostList, NewProtocolHostReplacesAnOldProtocolEntryOfItsAddress) {
  int changed = 0;
  ASSERT_EQ(oldaddhost("oldname", addr("10.0.0.7"), "3.0", 0, &changed), -1);
  EXPECT_TRUE(changed);
  EXPECT_EQ(props(hostlist->elems), "VERSION=3.0 NUMPOINTS=0 ISDIR=h NOM=oldname INETADDR=10.0.0.7 INETNUM=167772167");
  ASSERT_EQ(add("n1", "newname", 0, nullptr, "10.0.0.7"), "n1");
  EXPECT_EQ(xnbrnodes(hostlist), 1);
  EXPECT_EQ(props(hostlist->elems),
            "INETADDR=10.0.0.7 INETNUM=167772167 VERSION=V1 NUMPOINTS=997 ID=n1 ISDIR=h NOM=newname OLDNAME=oldname");
  EXPECT_TRUE(logged("Host `newname' (number 167772167) found as an old client (<v5); adding to list as a new client"));
  // An entry of that address with an ID stays: two entries share the address.
  ASSERT_NE(add("", "other", 0, nullptr, "10.0.0.7"), "!");
  EXPECT_EQ(xnbrnodes(hostlist), 2);
  // Same names: no OLDNAME.
  ASSERT_EQ(oldaddhost("same", addr("10.0.0.8"), "", 1, &changed), -1);
  ASSERT_EQ(add("n2", "same", 0, nullptr, "10.0.0.8"), "n2");
  EXPECT_EQ(xgetprop(by_id("n2"), HOST_OLDNAME), nullptr);
}

TEST_F(HostList, OldProtocolEntering) {
  int changed = 0;
  ASSERT_EQ(oldaddhost("o", addr("10.0.0.1"), "3.0", 10, &changed), -1);
  // Same address again: only points and version are looked at, the NOM stays.
  ASSERT_EQ(oldaddhost("renamed", addr("10.0.0.1"), "3.0", 10, &changed), -1);
  EXPECT_FALSE(changed);
  ASSERT_EQ(oldaddhost("renamed", addr("10.0.0.1"), "3.1", 11, &changed), -1);
  EXPECT_TRUE(changed);
  EXPECT_EQ(props(hostlist->elems), "VERSION=3.1 NUMPOINTS=11 ISDIR=h NOM=o INETADDR=10.0.0.1 INETNUM=167772161");
  // The name under another address: refused unless multi-homed and without ID.
  support_multihomed = 0;
  EXPECT_EQ(oldaddhost("o", addr("10.0.0.2"), "3.0", 10, &changed), 0);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(logged("Warning : host `o' declares itself with a different number to value under which is known by OKUMEND"));
  support_multihomed = -1;
  EXPECT_EQ(oldaddhost("o", addr("10.0.0.2"), "3.0", 10, &changed), -1);
  EXPECT_EQ(xnbrnodes(hostlist), 2);
  ASSERT_EQ(add("i", "withid", 0, nullptr, "10.0.0.5"), "i");
  EXPECT_EQ(oldaddhost("withid", addr("10.0.0.6"), "3.0", 10, &changed), 0);
  // A known address whose entry has an ID is left alone.
  EXPECT_EQ(oldaddhost("x", addr("10.0.0.5"), "9.9", 1, &changed), -1);
  EXPECT_FALSE(changed);
  EXPECT_STREQ(*xgetprop(by_id("i"), HOST_VERSION), "V1");
}

TEST_F(HostList, LookupsByNameAndAddress) {
  ASSERT_EQ(add("a", "alpha", 0, nullptr, "10.1.2.3"), "a");
  EXPECT_EQ(getnlphostbyname("alpha"), addr("10.1.2.3"));
  EXPECT_EQ(getnlphostbyname("nope"), 0u);
  EXPECT_STREQ(getnlphostbyaddr(addr("10.1.2.3")), "alpha");
  EXPECT_EQ(getnlphostbyaddr(addr("10.1.2.4")), nullptr);
  EXPECT_EQ(nlp_points(), 997);
}

TEST_F(HostList, ClientIdFileHoldsTheIdWithoutLineEnd) {
  const std::string path = tree.daemon_dir() + "/nlp.id";
  EXPECT_EQ(get_client_id(), 0);
  EXPECT_STREQ(myhostid, "");
  EXPECT_TRUE(logged("problem getting client id in nlp.id"));
  umask(0);
  ASSERT_EQ(store_client_id("0123456789abcdefXYZ"), -1);
  EXPECT_EQ(tree.read("etc/nlp.id"), "0123456789abcdef");
  EXPECT_EQ(mode_of(path), 0600);
  EXPECT_STREQ(idfile, path.c_str());
  // The same id again writes nothing.
  tree.write("etc/nlp.id", "changed behind", 0644);
  ASSERT_EQ(store_client_id("0123456789abcdef"), -1);
  EXPECT_EQ(tree.read("etc/nlp.id"), "changed behind");
  // An existing file keeps its mode.
  ASSERT_EQ(store_client_id("42"), -1);
  EXPECT_EQ(tree.read("etc/nlp.id"), "42");
  EXPECT_EQ(mode_of(path), 0644);
  // Reading takes at most 17 bytes.
  tree.write("etc/nlp.id", "0123456789abcdefghij");
  ASSERT_EQ(get_client_id(), -1);
  EXPECT_STREQ(myhostid, "0123456789abcdefg");
}

TEST_F(HostList, ClientIdNotStoredWhenTheFileCannotBeWritten) {
  ASSERT_EQ(mkdir((tree.daemon_dir() + "/nlp.id").c_str(), 0755), 0);
  EXPECT_EQ(store_client_id("abc"), 0);
  EXPECT_STREQ(myhostid, "");
  EXPECT_TRUE(logged("problem storing client id in nlp.id"));
}

// The backup server enters itself when it loads the list.
class ServerLoad : public HostList {
 protected:
  void SetUp() override {
    HostList::SetUp();
    freelist(hostlist);
    hostlist = nullptr;
    localhost = const_cast<char *>("srv");
    nmyinaddr = inet_addr("127.0.0.2");
    nlpportnum = 4617;
    virtual_hostname = nullptr;
  }
  std::string self(const char *id) {
    return std::string("INETADDR=127.0.0.2 INETNUM=2130706434 VERSION=") + oku_version + " NUMPOINTS=997 ID=" + id +
           " ISDIR=h PORT=4617 NOM=srv";
  }
};

TEST_F(ServerLoad, MissingFileIsCreatedWithTheServerAsN) {
  EXPECT_EQ(loadhostlist(), 0);
  EXPECT_TRUE(logged("Could not load " + rhost_path()));
  ASSERT_EQ(xnbrnodes(hostlist), 1);
  EXPECT_EQ(props(hostlist->elems), self("N"));
  EXPECT_NE(rhost().find("\t\"ID\"\t\"N\"\n"), std::string::npos);
  EXPECT_EQ(mode_of(rhost_path()), 0644);
  // Loading again changes nothing and writes nothing.
  tree.write("etc/rhost.lst", rhost() + "# untouched\n");
  EXPECT_EQ(loadhostlist(), -1);
  EXPECT_NE(rhost().find("# untouched"), std::string::npos);
  EXPECT_EQ(props(hostlist->elems), self("N"));
}

TEST_F(ServerLoad, TheNEntryTakesTheIdOfNlpId) {
  ASSERT_EQ(loadhostlist(), 0);
  tree.write("etc/nlp.id", "5ee1d");
  EXPECT_EQ(loadhostlist(), -1);
  ASSERT_EQ(xnbrnodes(hostlist), 1);
  EXPECT_EQ(props(hostlist->elems), self("5ee1d"));
  EXPECT_NE(rhost().find("\t\"ID\"\t\"5ee1d\"\n"), std::string::npos);
  EXPECT_EQ(tree.read("etc/nlp.id"), "5ee1d");
}
}  // namespace
