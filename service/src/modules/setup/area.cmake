# Tenant setup: a new business with its first users, created without a session.
qpos_service_area()
