// The genkeys command: printed lines, the key files and what openssl makes of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string RsaLines(const std::string& size, const std::string& folder) {
  return kBanner + "RSA generation key\nBitSize: " + size + "\nRSA private key is " + folder +
         "/rsa_private_key.pem\nRSA public key is " + folder + "/rsa_public_key.pem\n";
}

std::string GostLines(const std::string& folder) {
  return kBanner + "GOST generation key\nFolder is " + folder + "\nGOST private key is " + folder +
         "/gost_private_key.pem\nGOST public key is " + folder + "/gost_public_key.pem\n";
}

std::size_t EntryCount(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Both files read by openssl, unencrypted PKCS#8 and SubjectPublicKeyInfo with
// LF line ends, equal public halves, and the private key readable by its owner only.
void ExpectKeyPair(const std::string& privateKey, const std::string& publicKey) {
  SCOPED_TRACE(privateKey);
  const std::string privatePem = ReadBytes(privateKey), publicPem = ReadBytes(publicKey);
  EXPECT_TRUE(StartsWith(privatePem, "-----BEGIN PRIVATE KEY-----\n"));
  EXPECT_TRUE(StartsWith(publicPem, "-----BEGIN PUBLIC KEY-----\n"));
  EXPECT_EQ(privatePem.find('\r'), std::string::npos);
  EXPECT_EQ(publicPem.find('\r'), std::string::npos);
  EXPECT_EQ(RunOpensslOrThrow({"pkey", "-in", privateKey, "-pubout"}), publicPem);
  EXPECT_EQ(RunOpensslOrThrow({"pkey", "-pubin", "-in", publicKey}), publicPem);
  EXPECT_EQ(FileMode(privateKey), 0600u);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(FileMode(publicKey), 0666u & ~mask);
}

// Runs the tool and expects these exact outputs and exit code 0.
void ExpectRun(const std::vector<std::string>& args, const std::string& out,
               const std::string& err = "", const RunOptions& options = {}) {
  const RunResult result = RunTool(args, options);
  EXPECT_EQ(result.out, out) << ::testing::PrintToString(args);
  EXPECT_EQ(result.err, err) << ::testing::PrintToString(args);
  EXPECT_EQ(result.exitCode, 0);
}

// A world-readable file with longer content than any key, to be replaced whole.
void PlantReadableFile(const std::string& path) {
  WriteBytes(path, std::string(5000, 'x'));
  fs::permissions(path, fs::perms(0644));
}

}  // namespace

TEST(GenKeys, RsaWritesKeysOfTheRequestedSizeThatOpensslReads) {
  TempDir dir;
  PlantReadableFile(dir / "rsa_private_key.pem");
  ExpectRun({"genkeys", "RSA", "2048", dir.path()}, RsaLines("2048", dir.path()) + "Result :1\n");
  ExpectKeyPair(dir / "rsa_private_key.pem", dir / "rsa_public_key.pem");
  EXPECT_NE(RunOpensslOrThrow({"pkey", "-in", dir / "rsa_private_key.pem", "-text", "-noout"})
                .find("(2048 bit"),
            std::string::npos);
}

TEST(GenKeys, GostWritesParamSetBKeysThatOpensslReads) {
  TempDir dir;
  PlantReadableFile(dir / "gost_private_key.pem");
  // OPENSSL_CONF is unset here: the program must find the GOST engine itself.
  ExpectRun({"genkeys", "GOST", dir.path(), "extra"}, GostLines(dir.path()) + "Result :1\n");
  ExpectKeyPair(dir / "gost_private_key.pem", dir / "gost_public_key.pem");
  // OID 1.2.643.7.1.2.1.1.2 (id-tc26-gost-3410-2012-256-paramSetB), DER-encoded.
  const std::string der = RunOpensslOrThrow(
      {"pkey", "-pubin", "-in", dir / "gost_public_key.pem", "-outform", "DER"});
  EXPECT_NE(der.find("\x06\x09\x2A\x85\x03\x07\x01\x02\x01\x01\x02"), std::string::npos);
  EXPECT_NE(RunOpensslOrThrow({"pkey", "-in", dir / "gost_private_key.pem", "-text", "-noout"})
                .find("Parameter set: GOST R 34.10-2012 (256 bit) ParamSet B"),
            std::string::npos);
}

TEST(GenKeys, WithoutAFolderBothFormsWriteIntoTheCurrentDirectory) {
  TempDir dir;
  const std::string cwd = fs::canonical(dir.path()).string();
  RunOptions inDir;
  inDir.cwd = dir.path();
  ExpectRun({"genkeys", "RSA", "1024"}, RsaLines("1024", cwd) + "Result :1\n", "", inDir);
  ExpectRun({"genkeys", "GOST"}, GostLines(cwd) + "Result :1\n", "", inDir);
  ExpectKeyPair(dir / "rsa_private_key.pem", dir / "rsa_public_key.pem");
  ExpectKeyPair(dir / "gost_private_key.pem", dir / "gost_public_key.pem");
}

TEST(GenKeys, FolderBytesAreUsedAsGivenAndTheSizeIsReadUpToItsFirstNonDigit) {
  TempDir dir;
  const std::string folder = dir / "\xFF";  // not UTF-8
  fs::create_directory(folder);
  ExpectRun({"genkeys", "RSA", "1024abc", folder + "/", "extra"},
            RsaLines("1024", folder + "/") + "Result :1\n");
  ExpectKeyPair(folder + "/rsa_private_key.pem", folder + "/rsa_public_key.pem");
}

TEST(GenKeys, WrongWordsAndSizesGenerateNothing) {
  TempDir dir;
  RunOptions inDir;
  inDir.cwd = dir.path();
  ExpectRun({"genkeys", "RSA"}, kBanner + "RSA generation key\nRSA bitSize is Missing\n", "", inDir);
  for (const std::string word : {"rsa", "Gost", "DSA"}) {
    ExpectRun({"genkeys", word, "1024"}, kBanner + "Algoritm is Missing\n", "", inDir);
  }
  // Numbers the library refuses; the empty folder shows the paths it gives.
  const struct {
    std::string size, printed, folder;
  } refused[] = {{"-5", "-5", dir.path()}, {" +0", "0", dir.path()}, {"0x400", "0", ""}};
  for (const auto& c : refused) {
    const RunResult result = RunTool({"genkeys", "RSA", c.size, c.folder});
    EXPECT_EQ(result.out, RsaLines(c.printed, c.folder) + "Result :0\n") << c.size;
    EXPECT_TRUE(result.err == "Setting key size failed.\nFailed to generate RSA Key.\n" ||
                result.err == "Key generation failed.\nFailed to generate RSA Key.\n")
        << result.err;
  }
  // No number at all, or one beyond int: one line naming it, exit code 1.
  for (const std::string size : {"abc", "", "-", " x12", "99999999999", "-2147483649"}) {
    const RunResult result = RunTool({"genkeys", "RSA", size, dir.path()});
    EXPECT_EQ(result.exitCode, 1) << size;
    EXPECT_EQ(result.out, kBanner + "RSA generation key\n");
    EXPECT_EQ(LineCount(result.err), 1u) << result.err;
    EXPECT_TRUE(StartsWith(result.err, "Invalid RSA key size: \"" + size + "\" ")) << result.err;
  }
  EXPECT_EQ(EntryCount(dir.path()), 0u);
}

TEST(GenKeys, UnopenableKeyPathsAreReportedAndAWrittenPrivateKeyIsKept) {
  TempDir dir;
  const std::string missing = dir / "missing";
  ExpectRun({"genkeys", "RSA", "1024", missing}, RsaLines("1024", missing) + "Result :0\n",
            "Failed to open file for private key: " + missing + "/rsa_private_key.pem\n");
  ExpectRun({"genkeys", "GOST", missing}, GostLines(missing) + "Error opening file for writing: " +
                                              missing + "/gost_private_key.pem\nResult :0\n");
  EXPECT_FALSE(FileExists(missing));

  // Public paths that are folders: the private key is written, the public one cannot be.
  fs::create_directory(dir / "rsa_public_key.pem");
  fs::create_directory(dir / "gost_public_key.pem");
  ExpectRun({"genkeys", "RSA", "1024", dir.path()}, RsaLines("1024", dir.path()) + "Result :0\n",
            "Failed to open file for public key: " + dir / "rsa_public_key.pem\n");
  ExpectRun({"genkeys", "GOST", dir.path()}, GostLines(dir.path()) +
                                                 "Error opening file for writing: " +
                                                 dir / "gost_public_key.pem\nResult :0\n");
  for (const std::string kind : {"rsa", "gost"}) {
    const std::string privateKey = dir / (kind + "_private_key.pem");
    EXPECT_EQ(RunOpensslOrThrow({"pkey", "-in", privateKey}), ReadBytes(privateKey));
    EXPECT_EQ(FileMode(privateKey), 0600u);
  }
}

TEST(GenKeys, GostWithoutTheEngineReportsTheLibraryErrorsAndWritesNothing) {
  TempDir dir, config;
  RunOptions noGost;
  noGost.openSslConf = config / "empty.cnf";
  WriteBytes(noGost.openSslConf, "");
  for (const std::string& folder : {dir.path(), std::string()}) {
    const RunResult result = RunTool({"genkeys", "GOST", folder}, noGost);
    EXPECT_EQ(result.out, GostLines(folder) + "Result :0\n");
    EXPECT_TRUE(std::regex_match(
        result.err, std::regex("(OpenSSL Error: [^\n]+\n)+Error creating context for GOST key[.]\n")))
        << result.err;
  }
  EXPECT_EQ(EntryCount(dir.path()), 0u);
}

TEST(GenKeys, CurrentDirectoryBeyondTheConsoleLimitWritesNothing) {
  TempDir dir;
  const std::string deep = dir / (std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                                  std::string(100, 'c'));
  fs::create_directories(deep);
  RunOptions inDeep;
  inDeep.cwd = deep;
  const RunResult rsa = RunTool({"genkeys", "RSA", "1024"}, inDeep);
  EXPECT_EQ(rsa.out, kBanner + "RSA generation key\nBitSize: 1024\nResult :0\n");
  const RunResult gost = RunTool({"genkeys", "GOST"}, inDeep);
  EXPECT_EQ(gost.out, kBanner + "GOST generation key\nResult :0\n");
  for (const RunResult& result : {rsa, gost}) {
    EXPECT_EQ(LineCount(result.err), 1u) << result.err;
    EXPECT_TRUE(StartsWith(result.err, "Cannot determine the current directory")) << result.err;
  }
  EXPECT_EQ(EntryCount(deep), 0u);
}
