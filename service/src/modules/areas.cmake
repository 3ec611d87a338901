# Sources of the business areas. An area appends its files to qpos_service and
# its tests to QPOS_SERVICE_AREA_TESTS, one block per area.
set(QPOS_SERVICE_AREA_TESTS "")
