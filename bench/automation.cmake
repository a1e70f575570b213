# The automation server on the session bus against its peers in the same run: a version call
# against a bare QtDBus echo, GetData of 5,550 and of 100,000 bars x 5 fields against the same read
# in process; a second client's version call while a first reads 2,000 unknown names against the
# same call in quiet.
find_package(Qt6 REQUIRED COMPONENTS Core DBus)
orvanta_benchmark(automation_bench ${CMAKE_CURRENT_LIST_DIR}/AutomationBench.cpp
    DEPS orvanta_automation_dbus orvanta_automation orvanta_files orvanta_fieldmodel orvanta_database Qt6::DBus
    SQLite::SQLite3)
