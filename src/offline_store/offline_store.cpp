// Opening the store, the device identity and the write rules shared by the
// other operations.

#include "offline_store/offline_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "crypto.h"
#include "json_text.h"
#include "schema.h"
#include "store_impl.h"

namespace qpos::offline_store {

namespace {

Status restrict_mode(const std::filesystem::path& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) != 0) return fail(std::strerror(errno));
  return {};
}

// A folder shared between users, such as /tmp, carries the sticky bit.
// Making it owner-only would lock every other user and program out of it, so
// the store keeps its hands off such a folder; its own file is still private.
bool is_shared_directory(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

// Creates a missing store file owner-only from the start, so that it is never
// readable by others, not even between its creation and the mode change.
// Failures are left to SQLite, which reports them in its own words; a URI
// file name is left to SQLite altogether.
void create_private_file(const std::filesystem::path& path) {
  if (path.native().rfind("file:", 0) == 0) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

OfflineStore::OfflineStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OfflineStore::~OfflineStore() = default;

Result<std::unique_ptr<OfflineStore>> OfflineStore::open(const std::filesystem::path& path, Clock clock) {
  if (!crypto_ready()) return fail("the crypto library could not be initialised");

  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(ec.message());
    if (!is_shared_directory(parent)) {
      if (Status s = restrict_mode(parent, 0700); !s.ok()) return s.error();
    }
  }
  create_private_file(path);

  auto connection = sqlite_layer::Connection::open(path.string(), {.uri_names = true, .busy_timeout_ms = 5000});
  if (!connection.ok()) return connection.error();
  auto impl = std::make_unique<Impl>();
  impl->clock = std::move(clock);
  impl->db = std::move(connection).value();
  sqlite_layer::Connection& db = *impl->db;

  if (Status s = restrict_mode(path, 0600); !s.ok()) return s.error();
  if (Status s = apply_connection_settings(db); !s.ok()) return s.error();
  if (Status s = apply_schema(db); !s.ok()) return s.error();

  auto version = read_schema_version(db);
  if (!version.ok()) return version.error();
  if (version.value() != 1) return fail("unsupported offline schema version: " + std::to_string(version.value()));

  if (auto id = impl->device_id(); !id.ok()) return id.error();

  const std::string now = format_timestamp(impl->current_time());
  {
    auto recover = db.query(
        "UPDATE outbox SET state='retry_wait', next_attempt_at=?1, updated_at=?1, "
        "last_error='desktop restarted before server acknowledgement' WHERE state='in_flight'");
    if (!recover.ok()) return recover.error();
    if (Status s = recover.value().bind(1, now).run(); !s.ok()) return s.error();
  }
  if (Status s = db.exec("DELETE FROM active_offline_session WHERE singleton=1"); !s.ok()) return s.error();

  return std::unique_ptr<OfflineStore>(new OfflineStore(std::move(impl)));
}

std::string OfflineStore::now() const { return format_timestamp(impl_->current_time()); }

Result<std::string> OfflineStore::device_id() { return impl_->device_id(); }

Result<std::string> OfflineStore::Impl::device_id() {
  {
    auto read = db->query("SELECT device_id FROM device_identity WHERE singleton = 1");
    if (!read.ok()) return read.error();
    auto row = read.value().step();
    if (!row.ok()) return row.error();
    if (row.value()) return read.value().text(0);
  }
  // Another copy opening the same file may write its identity between the
  // read above and this insert; its row wins and both copies report it.
  auto insert = db->query(
      "INSERT INTO device_identity(singleton, device_id, created_at) VALUES (1, ?1, ?2) "
      "ON CONFLICT(singleton) DO NOTHING");
  if (!insert.ok()) return insert.error();
  if (Status s = insert.value().bind(1, random_uuid_v4()).bind(2, format_timestamp(current_time())).run(); !s.ok()) {
    return s.error();
  }
  auto read = db->query("SELECT device_id FROM device_identity WHERE singleton = 1");
  if (!read.ok()) return read.error();
  auto row = read.value().step();
  if (!row.ok()) return row.error();
  if (!row.value()) return fail("device identity missing after insert");
  return read.value().text(0);
}

Status OfflineStore::Impl::upsert_projection(const Scope& scope, OperationKind kind, const std::string& aggregate_key,
                                             const std::string& value_text, std::uint64_t revision,
                                             const char* sync_status, const std::optional<std::string>& cloud_status,
                                             const std::string& now) {
  auto q = db->query(
      "INSERT INTO local_projections(tenant_id, user_id, device_id, kind, aggregate_key, value_json, revision, "
      "sync_status, cloud_status, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
      "ON CONFLICT(tenant_id, user_id, device_id, kind, aggregate_key) DO UPDATE SET "
      "value_json = excluded.value_json, revision = MAX(revision, excluded.revision), "
      "sync_status = excluded.sync_status, cloud_status = COALESCE(excluded.cloud_status, cloud_status), "
      "updated_at = excluded.updated_at WHERE excluded.revision >= local_projections.revision");
  if (!q.ok()) return q.error();
  return q.value()
      .bind_view(1, scope.tenant_id)
      .bind_view(2, scope.user_id)
      .bind_view(3, scope.device_id)
      .bind_view(4, to_text(kind))
      .bind_view(5, aggregate_key)
      .bind_view(6, value_text)
      .bind(7, revision)
      .bind_view(8, sync_status)
      .bind(9, cloud_status)
      .bind_view(10, now)
      .run();
}

Status OfflineStore::Impl::set_cursor(const Scope& scope, std::uint64_t cursor, const std::string& now) {
  auto q = db->query(
      "INSERT OR REPLACE INTO sync_cursors(tenant_id, user_id, device_id, stream, cursor, updated_at) "
      "VALUES (?1, ?2, ?3, 'core', ?4, ?5)");
  if (!q.ok()) return q.error();
  return q.value()
      .bind(1, scope.tenant_id)
      .bind(2, scope.user_id)
      .bind(3, scope.device_id)
      .bind(4, cursor)
      .bind(5, now)
      .run();
}

Status OfflineStore::Impl::delete_scope_data(const Scope& scope) {
  static constexpr const char* kStatements[] = {
      "DELETE FROM local_projections WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3",
      "DELETE FROM read_model_cache WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3",
      "DELETE FROM sync_cursors WHERE tenant_id=?1 AND user_id=?2 AND device_id=?3",
  };
  for (const char* sql : kStatements) {
    auto q = db->query(sql);
    if (!q.ok()) return q.error();
    if (Status s = q.value().bind(1, scope.tenant_id).bind(2, scope.user_id).bind(3, scope.device_id).run();
        !s.ok()) {
      return s;
    }
  }
  return {};
}

}  // namespace qpos::offline_store
