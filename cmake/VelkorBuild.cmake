# Project-wide compile settings and the helpers every folder uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # What ccache must overlook to cache the compiles that use a precompiled header.
  set(ccache_launcher env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
  # clang writes the modification time of each input into a precompiled header, and a new
  # build tree (a fresh clone, every CI run) writes CMake's header anew: every compile that
  # uses the header would then miss the cache. Ninja still rebuilds the header when an input
  # changes.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

# After the compiles, a build's time goes to linking the static engine into each test
# program: lld links them several times faster than the default linker.
find_program(VELKOR_LLD ld.lld)
if(VELKOR_LLD)
  add_link_options(-fuse-ld=lld)
  # C++20 code carries its own weak copies of std::string's members, and lld takes an archive
  # member for any wanted symbol it defines, wherever the archive stands on the line: with
  # the standard library named first, a test that links part of the fixture kit does not pull
  # in other members of it (and through them the engine) for those copies.
  link_libraries(stdc++)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

# The 1995 arithmetic relies on 32-bit two's-complement wrap-around; -fwrapv makes
# signed overflow defined so the translated code computes what the DOS program did.
add_compile_options(-Wall -Wextra -fwrapv)
# gcc refuses designated initialisers out of their members' order, or mixed with plain ones,
# where clang only warns: the clang trees (CI's) refuse them too, so the system compiler's
# build does not break on what CI let through.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror=reorder-init-list>
                      $<$<COMPILE_LANGUAGE:CXX>:-Werror=c99-designator>)
endif()

# Debug information of a Debug build stays in one .dwo file per object instead of being copied
# into every test program that links the engine: the links write a fraction of the bytes.
add_compile_options($<$<CONFIG:Debug>:-gsplit-dwarf>)

# The fuzz targets run under the same sanitizers as the tests.
if(VELKOR_SANITIZE OR VELKOR_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELKOR_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VELKOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELKOR_FUZZ needs clang (CXX=clang++)")
  endif()
  # Coverage for libFuzzer in the objects of the programs and their libraries: one tree then
  # builds both the tests and the fuzz targets (the tests run the engine with the counters
  # unused, at about a tenth more run time), which spares a test run a second compile of the
  # whole engine. The folders of test, benchmark and tool code drop it again
  # (velkor_drop_fuzz_coverage).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The code of the tests, benchmarks and tools is not what the fuzz targets explore: its objects
# go without the coverage counters, which cost a quarter of their compile time under the
# sanitizers. Called first in such a folder's CMakeLists.txt; its subfolders inherit it.
function(velkor_drop_fuzz_coverage)
  get_directory_property(options COMPILE_OPTIONS)
  list(REMOVE_ITEM options -fsanitize=fuzzer-no-link)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# Each subsystem folder is one library: static in a build a user makes, shared in the test
# trees (BUILD_SHARED_LIBS=ON, scripts/test.sh). Linked statically, every test program and fuzz
# target carries its own copy of the sanitized engine, about 120 MB each: the test tree then
# outgrows a CI machine's disk, and its links write far more than its compiles.

# velkor_library(name folder-relative sources...): one library per subsystem folder.
# Headers are included as "engine/shell/file_layer.h" etc., from the repository root.
function(velkor_library name)
  add_library(${name} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# velkor_link_engine(target [libs...]): the whole engine, through its top floor (the game
# shell's library links every other folder's), plus `libs`.
function(velkor_link_engine target)
  target_link_libraries(${target} PRIVATE velkor_shell ${ARGN})
endfunction()

# velkor_precompile_common_headers(target [links...]): the standard headers most sources
# include, and spdlog for a library on core (core's logging brings it), parsed once per library.
# At -O0 a source's compile goes mostly to parsing headers: this makes the sanitized trees'
# compiles about three times faster. Only system headers, so no folder's include rules change.
set(VELKOR_COMMON_HEADERS <algorithm> <array> <atomic> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <functional> <memory> <mutex> <span> <string> <string_view> <vector>)
function(velkor_precompile_common_headers target)
  set(headers ${VELKOR_COMMON_HEADERS})
  if(target STREQUAL velkor_core OR velkor_core IN_LIST ARGN)
    list(APPEND headers <spdlog/spdlog.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# velkor_folder_library(name [LINKS libs...]): the library of one subsystem folder, made
# of every .cpp in it. Program entries live in programs/.
function(velkor_folder_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  velkor_precompile_common_headers(${name} ${ARG_LINKS})
  velkor_record_floor(${name})
endfunction()

# velkor_record_floor(name): lists the library in <build>/floors.txt (its object files, comma
# separated, and what it links), which scripts/check-floors.py reads to find a use of a library
# it does not stand on and scripts/check-placeholders.py to find a placeholder beside its
# service. The objects, not the library file, serve both a static and a shared tree.
function(velkor_record_floor name)
  set_property(GLOBAL APPEND PROPERTY VELKOR_FLOOR_LIBRARIES ${name})
endfunction()

function(velkor_write_floors)
  get_property(libraries GLOBAL PROPERTY VELKOR_FLOOR_LIBRARIES)
  set(lines "")
  foreach(library ${libraries})
    # The objects only: a library's objects list its precompiled header too (clang's .pch,
    # gcc's .gch).
    string(APPEND lines "${library} $<JOIN:$<FILTER:$<TARGET_OBJECTS:${library}>,INCLUDE,[.]o$>,,> "
           "$<JOIN:$<TARGET_PROPERTY:${library},LINK_LIBRARIES>, >\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/floors.txt CONTENT "${lines}")
endfunction()

# The fixture kit (tests/support/): writers of every format the engine reads, temporary
# game trees, recording fakes. Shared by the tests, the benchmarks and the demo-data tool.
# It includes no GoogleTest header, so it builds without GTest (the demo-data tool links it
# in a build without tests); velkor_test_support is its name in the tests and benchmarks,
# which bring GoogleTest themselves.

# The kit's writers that the demo installation needs (tests/support/NAME.cpp): the part of the
# kit the demo-data tool links, so that the run command's build, which has no tests, compiles
# only these. A writer the demo tree comes to use joins the list, or the tool does not link.
set(VELKOR_DEMO_WRITERS
  building_params_writer config_dat_writer config_file_builder demo_font demo_language
  demo_levels demo_palette demo_settings demo_sounds demo_textures demo_things demo_title
  demo_tree driver_file game_tree language_file_writer level_record_builder levels_archive_writer
  music_dat_writer resource_tree rnc_pack sample_bytes search_dat_writer sound_dat_writer
  spell_table_writer sprite_set_writer temp_dir terrain_levels title_picture_writer
  tmap_set_writer wave_image xmi_builder menu_screen_file_writer demo_menu_screens flic_writer
  demo_films tmap_frame_chain)
list(TRANSFORM VELKOR_DEMO_WRITERS REPLACE "(.+)" "${PROJECT_SOURCE_DIR}/tests/support/\\1.cpp"
  OUTPUT_VARIABLE VELKOR_DEMO_WRITER_SOURCES)

# velkor_demo_writers: those writers alone.
function(velkor_demo_writers_library)
  if(TARGET velkor_demo_writers)
    return()
  endif()
  add_library(velkor_demo_writers STATIC ${VELKOR_DEMO_WRITER_SOURCES})
  target_include_directories(velkor_demo_writers PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velkor_demo_writers PUBLIC velkor_core velkor_settings
    nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt Threads::Threads)
  velkor_precompile_common_headers(velkor_demo_writers velkor_core)
  # The writers build whole game trees for many tests. Unoptimised, in the sanitizer trees,
  # that took a third of the demo tree's test (the RNC packer's match search alone a sixth
  # of the demo levels' test); they stay sanitized.
  target_compile_options(velkor_demo_writers PRIVATE $<$<CONFIG:Debug>:-O2>)
endfunction()

# velkor_fixture_kit: the whole kit, the demo writers among it.
function(velkor_fixture_kit_library)
  if(TARGET velkor_fixture_kit)
    return()
  endif()
  velkor_demo_writers_library()
  file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  list(REMOVE_ITEM support_sources ${VELKOR_DEMO_WRITER_SOURCES})
  add_library(velkor_fixture_kit STATIC ${support_sources})
  target_include_directories(velkor_fixture_kit PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velkor_fixture_kit PUBLIC velkor_demo_writers velkor_core velkor_settings
    nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt Threads::Threads)
  velkor_precompile_common_headers(velkor_fixture_kit velkor_core)
  # Pictures tests write for a person to look at go into the build tree, never the checkout.
  target_compile_definitions(velkor_fixture_kit PRIVATE
    VELKOR_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test_output")
  # The OGG files of the music tests are encoded at run time (no binary is committed).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  target_link_libraries(velkor_fixture_kit PUBLIC PkgConfig::VORBISENC)
  # The PNG writer deflates the pictures it builds by hand (16-bit and alpha forms).
  find_package(ZLIB REQUIRED)
  target_link_libraries(velkor_fixture_kit PUBLIC ZLIB::ZLIB)
endfunction()

function(velkor_test_support_library)
  if(TARGET velkor_test_support)
    return()
  endif()
  velkor_fixture_kit_library()
  add_library(velkor_test_support ALIAS velkor_fixture_kit)
endfunction()
