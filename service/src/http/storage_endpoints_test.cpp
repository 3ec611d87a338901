#include "http/test_support.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

class StorageEndpoints : public ServiceTest {
 protected:
  HttpResponse upload(const Session& s, const std::string& path, const std::string& type = "image/png",
                      const std::string& data = "\x89PNG-bytes") {
    return hosted("POST", "/storage/v1/object/tenant-branding/" + path, &s, data,
                  {{"Content-Type", type}, {"Cache-Control", "max-age=3600"}});
  }
  std::string signed_url(const Session& s, const std::string& path, int seconds = 3600) {
    auto r = hosted("POST", "/storage/v1/object/sign/tenant-branding/" + path, &s,
                    json{{"expiresIn", seconds}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return "/storage/v1" + json_of(r).value("signedURL", std::string());
  }
};

TEST_F(StorageEndpoints, TheOwnerUploadsAndASignedAddressDownloadsUntilItExpires) {
  auto owner = sign_in("dueno@demo.local");
  std::string path = tenant_id("Tienda Demo") + "/logos/logo-1";
  auto up = upload(owner, path);
  ASSERT_EQ(up.status, 200) << up.body;
  EXPECT_EQ(json_of(up)["Key"], "tenant-branding/" + path);
  EXPECT_EQ(upload(owner, path).status, 409) << "no overwrite without x-upsert";

  std::string url = signed_url(owner, path);
  auto got = call("GET", url);  // no key, no token: the browser opens it as an image
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(got.body, "\x89PNG-bytes");
  EXPECT_EQ(got.content_type, "image/png");

  std::string other = tenant_id("Tienda Demo") + "/logos/logo-2";
  ASSERT_EQ(upload(owner, other).status, 200);
  std::string forged = url.substr(0, url.find("logo-1")) + "logo-2" + url.substr(url.find("?token="));
  EXPECT_EQ(call("GET", forged).status, 400) << "a signature covers one object only";
  now_ += 3601;
  EXPECT_EQ(call("GET", url).status, 400) << "expired";
}

TEST_F(StorageEndpoints, UploadsNeedTheOwnerAnImageAndASoundPath) {
  auto owner = sign_in("dueno@demo.local");
  auto cashier = sign_in("cajero@demo.local");
  std::string tenant = tenant_id("Tienda Demo");
  struct Case {
    const Session* who;
    std::string path, type;
    int status;
  };
  const Case cases[] = {
      {&cashier, tenant + "/logos/a", "image/png", 403},
      {&owner, tenant_id("Tienda Demo Norte") + "/logos/a", "text/html", 415},
      {&owner, tenant + "/logos/a", "text/html", 415},
      {&owner, tenant + "/../x/logos/a", "image/png", 400},
      {&owner, tenant + "//a", "image/png", 400},
      {&owner, "someone-else/logos/a", "image/png", 403},
  };
  for (const auto& c : cases) EXPECT_EQ(upload(*c.who, c.path, c.type).status, c.status) << c.path;
  EXPECT_EQ(upload(owner, tenant + "/logos/big", "image/png", std::string(2 * 1024 * 1024 + 1, 'x')).status, 413);
  EXPECT_EQ(hosted("POST", "/storage/v1/object/other-bucket/" + tenant + "/a", &owner, "x",
                   {{"Content-Type", "image/png"}}).status, 404);
  EXPECT_EQ(upload(owner, tenant + "/logos/a", "image/webp").status, 200);
}

TEST_F(StorageEndpoints, SigningNeedsMembershipAnExistingObjectAndABoundedExpiry) {
  auto owner = sign_in("dueno@demo.local");
  auto cashier = sign_in("cajero@demo.local");
  std::string north = tenant_id("Tienda Demo Norte") + "/logos/n";
  ASSERT_EQ(upload(owner, north).status, 200);
  auto sign = [&](const Session& s, const std::string& path, const std::string& body) {
    return hosted("POST", "/storage/v1/object/sign/tenant-branding/" + path, &s, body).status;
  };
  EXPECT_EQ(sign(cashier, north, R"({"expiresIn":3600})"), 404);
  EXPECT_EQ(sign(owner, north + "-missing", R"({"expiresIn":3600})"), 404);
  EXPECT_EQ(sign(owner, north, R"({"expiresIn":0})"), 400);
  EXPECT_EQ(sign(owner, north, R"({"expiresIn":"3600"})"), 400);
  EXPECT_EQ(sign(owner, north, R"({"expiresIn":3600})"), 200);
}

}  // namespace
}  // namespace qpos::service::testing
