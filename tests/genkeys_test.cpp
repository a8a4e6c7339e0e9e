// The genkeys command: printed lines, the key files and what openssl makes of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A key file's name as the tool joins it to the folder.
std::string In(const std::string& folder, const std::string& name) {
  return folder + kSeparator + name;
}

std::string RsaLines(const std::string& size, const std::string& folder) {
  return "RSA generation key\nBitSize: " + size + "\nRSA private key is " +
         In(folder, "rsa_private_key.pem") + "\nRSA public key is " +
         In(folder, "rsa_public_key.pem") + "\n";
}

std::string GostLines(const std::string& folder) {
  return "GOST generation key\nFolder is " + folder + "\nGOST private key is " +
         In(folder, "gost_private_key.pem") + "\nGOST public key is " +
         In(folder, "gost_public_key.pem") + "\n";
}

}  // namespace

TEST(GenKeys, BothKindsWriteOwnerOnlyPkcs8AndPublicKeysThatOpensslReads) {
  TempDir dir, cwd;
  const std::string here = ToolPath(fs::canonical(cwd.path()));
  const struct {
    std::vector<std::string> args;
    std::string out, folder, stem, detail;  // detail: what openssl -text shows of the key
  } rows[] = {
      {{"genkeys", "RSA", "2048", dir.path()}, RsaLines("2048", dir.path()), dir.path(), "rsa",
       "(2048 bit"},
      {{"genkeys", "GOST", dir.path(), "extra"}, GostLines(dir.path()), dir.path(), "gost",
       "ParamSet B"},  // id-tc26-gost-3410-2012-256-paramSetB
      {{"genkeys", "RSA", "1024abc"}, RsaLines("1024", here), cwd.path(), "rsa", "(1024 bit"},
      {{"genkeys", "GOST"}, GostLines(here), cwd.path(), "gost", "ParamSet B"},
  };
  for (const auto& row : rows) {
    const std::string privateKey = row.folder + "/" + row.stem + "_private_key.pem";
    const std::string publicKey = row.folder + "/" + row.stem + "_public_key.pem";
    WriteBytes(privateKey, std::string(5000, 'x'));  // an older file others could read
    fs::permissions(privateKey, fs::perms(0644));
    ExpectRun(row.args, row.out + "Result :1\n", "", {cwd.path()});
    // Unencrypted PKCS#8 and SubjectPublicKeyInfo with LF (RSA on Windows: CR LF) line ends.
    const auto read = [&](const std::string& path) {  // RSA key files are text files
      return row.stem == "rsa" ? FromTextMode(ReadBytes(path)) : ReadBytes(path);
    };
    const std::string privatePem = read(privateKey), publicPem = read(publicKey);
    EXPECT_TRUE(StartsWith(privatePem, "-----BEGIN PRIVATE KEY-----\n")) << privateKey;
    EXPECT_TRUE(StartsWith(publicPem, "-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_FALSE(Contains(privatePem + publicPem, "\r"));
    EXPECT_EQ(RunOpensslOrThrow({"pkey", "-in", privateKey, "-pubout"}), publicPem);
    EXPECT_TRUE(Contains(RunOpensslOrThrow({"pkey", "-in", privateKey, "-text"}), row.detail));
    if (!ToolIsWindows()) {  // Wine keeps no DACL to check instead
      EXPECT_EQ(FileMode(privateKey), 0600u);
    }
  }
}

TEST(GenKeys, FailuresPrintTheirLinesOnTheirStreamsAndLeaveNoKeyHalfWritten) {
  TempDir dir, none, config;
  const std::string missing = dir / "missing";
  // Public paths that are folders: the private key is written, the public one cannot be.
  fs::create_directory(dir / "rsa_public_key.pem");
  fs::create_directory(dir / "gost_public_key.pem");
  ExpectRuns({
      {{"genkeys", "RSA"}, "RSA generation key\nRSA bitSize is Missing\n", "", {none.path()}},
      {{"genkeys", "rsa", "1024"}, "Algoritm is Missing\n", "", {none.path()}},
      {{"genkeys", "Gost"}, "Algoritm is Missing\n", "", {none.path()}},
      {{"genkeys", "RSA", "1024", missing}, RsaLines("1024", missing) + "Result :0\n",
       "Failed to open file for private key: " + In(missing, "rsa_private_key.pem\n")},
      {{"genkeys", "GOST", missing}, GostLines(missing) + "Error opening file for writing: " +
                                         In(missing, "gost_private_key.pem\nResult :0\n")},
      {{"genkeys", "RSA", "1024", dir.path()}, RsaLines("1024", dir.path()) + "Result :0\n",
       "Failed to open file for public key: " + In(dir.path(), "rsa_public_key.pem\n")},
      {{"genkeys", "GOST", dir.path()}, GostLines(dir.path()) + "Error opening file for writing: " +
                                            In(dir.path(), "gost_public_key.pem\nResult :0\n")},
  });
  for (const std::string kind : {"rsa", "gost"}) {
    const std::string privateKey = dir / (kind + "_private_key.pem");
    const std::string pem = ReadBytes(privateKey);
    EXPECT_EQ(RunOpensslOrThrow({"pkey", "-in", privateKey}),
              kind == "rsa" ? FromTextMode(pem) : pem);
  }
  // A size the library refuses, and GOST where nothing enables it.
  RunResult run = RunTool({"genkeys", "RSA", "-5", none.path()});
  EXPECT_EQ(run.out, kBanner + RsaLines("-5", none.path()) + "Result :0\n");
  EXPECT_TRUE(std::regex_match(run.err, std::regex("(Setting key size|Key generation) failed.\n"
                                                   "Failed to generate RSA Key.\n")));
  WriteBytes(config / "empty.cnf", "");
  if (!ToolIsWindows()) {  // on Windows GOST is built in, whatever OPENSSL_CONF says
    run = RunTool({"genkeys", "GOST", none.path()}, {"", config / "empty.cnf"});
    EXPECT_EQ(run.out, kBanner + GostLines(none.path()) + "Result :0\n");
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("(OpenSSL Error: [^\n]+\n)+Error creating context for GOST key.\n")))
        << run.err;
  }
  // No decimal number, or one beyond 32 bits: one line naming it, exit code 1.
  for (const std::string size : {"abc", "99999999999"}) {
    run = RunTool({"genkeys", "RSA", size, none.path()});
    EXPECT_EQ(run.out, kBanner + "RSA generation key\n");
    EXPECT_TRUE(StartsWith(run.err, "Invalid RSA key size: \"" + size + "\"")) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    EXPECT_EQ(run.exitCode, 1);
  }
  EXPECT_TRUE(fs::is_empty(none.path()));
}
