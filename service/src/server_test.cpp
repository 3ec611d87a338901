#include "server.h"

#include <httplib.h>

#include <thread>

#include "http/test_support.h"

namespace qpos::service::testing {
namespace {
using nlohmann::json;

// The adapter over a real socket: what the library answers by itself and what
// it hands over from a browser's multipart upload.
class HttpServerAdapter : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    settings_.listen_port = 0;
    server_ = std::make_unique<HttpServer>(*api_, settings_);
    std::string error;
    port_ = server_->bind(error);
    ASSERT_GT(port_, 0) << error;
    thread_ = std::thread([this] { server_->serve(); });
  }
  void TearDown() override {
    server_->stop();
    thread_.join();
    server_.reset();
    ServiceTest::TearDown();
  }
  ServiceSettings settings_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(HttpServerAdapter, OversizedBodiesGetTheErrorBody) {
  httplib::Client client("127.0.0.1", port_);
  auto r = client.Post("/v1/offline/push", std::string(Api::kMaxBodyBytes + 1, ' '), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  EXPECT_EQ(json::parse(r->body)["error"]["message"], "La solicitud supera el tamaño permitido.");
}

TEST_F(HttpServerAdapter, MultipartUploadsReachStorageWithTheirTypeAndCacheControl) {
  auto owner = sign_in("dueno@demo.local");
  std::string path = tenant_id("Tienda Demo") + "/logos/multipart";
  httplib::Client client("127.0.0.1", port_);
  httplib::Headers headers = {{"apikey", kTestKey}, {"Authorization", "Bearer " + owner.access_token}};
  httplib::MultipartFormDataItems items = {{"cacheControl", "3600", "", ""},
                                           {"", "\x89PNG-multipart", "blob", "image/png"}};
  auto r = client.Post(("/storage/v1/object/tenant-branding/" + path).c_str(), headers, items);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto stored = store_->get_object("tenant-branding", path);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data, "\x89PNG-multipart");
  EXPECT_EQ(stored->content_type, "image/png");
  EXPECT_EQ(stored->cache_control, "max-age=3600");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
}

}  // namespace
}  // namespace qpos::service::testing
