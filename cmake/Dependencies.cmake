# Every library comes from a Debian package; scripts/setup.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(simdjson 3 CONFIG REQUIRED)
find_package(fmt 9 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(${lib}_LIBRARY NAMES ${lib} REQUIRED)
  add_library(Recast::${lib} UNKNOWN IMPORTED)
  set_target_properties(Recast::${lib} PROPERTIES IMPORTED_LOCATION "${${lib}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${RECAST_INCLUDE_DIR}")
endforeach()

# nlohmann/json is the reference the scene reader is checked against, in the tests and the fuzz
# target only.
if(ZS_BUILD_TESTS OR ZS_FUZZ)
  find_package(nlohmann_json 3.11 CONFIG REQUIRED)
endif()
if(ZS_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(ZS_BUILD_BENCHMARKS)
  find_package(benchmark CONFIG REQUIRED)
endif()
