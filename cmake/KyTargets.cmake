# How a folder becomes its targets, and the layering the build keeps.
#
# ky_library(<name> [DEPS <libraries...>] [PRIVATE_DEPS <outside libraries...>]
#            [TEST_DEPS <libraries...>] [TOOL_DEPS <libraries...>] [FUZZ_DEPS <libraries...>]
#            [BENCH_DEPS <libraries...>])
# A static library named after its folder from every .cpp/.c below the folder except the tests/,
# fuzz/, bench/ and tool/ folders and the sub-folders of other targets, plus, from those folders:
#   tests/*Test.cpp           -> <name>_tests           (GoogleTest, discovered by CTest)
#   tests/*ThreadedTest.cpp   -> <name>_threaded_tests  (label "threaded"; also part of threaded_tests)
#   tests/*Fixture.cpp, tests/*Helpers.cpp               (helpers built into both test programs)
#   fuzz/<Stem>.cpp           -> fuzz_<Stem>            (libFuzzer, fuzz build only)
#   bench/<Stem>Bench.cpp     -> bench_<Stem>           (Google Benchmark with its own main, KY_BENCH only)
#   tool/<Stem>.cpp           -> <Stem>                 (a program of the library, in <build>/bin)
# DEPS are the libraries of this project that the library's headers and sources use; they pass on
# to whatever links the library. PRIVATE_DEPS are outside libraries (SDL2, libpng, FFmpeg ...) that
# only its sources and its impl/ headers include: linked privately, so that no library above sees
# their headers. TEST_DEPS are further libraries its tests link (a test-only library of TestSupport,
# for example); every test program also links KyTestSupport. TOOL_DEPS, FUZZ_DEPS and BENCH_DEPS
# are further libraries its programs, fuzz targets and benchmarks link: a library's DEPS are what
# the library itself uses, so that whatever links it (the test world links the sample data) sits
# no higher than it must.
#
# Include roots. A header is always included by its folder's name, "KyBase/b_s.h" or
# "PlatformWindow/impl/KySdlKeyTable.h" (the folder's path below Platform/, Libraries/, code/ or
# Tools/, else below the root). No folder of the source tree is on any include path: each library
# gets two roots of its own in the build tree, <build>/include/<name>/
#   public/<Folder>/   a link to each header (any file but sources) at the top of the folder and to
#                      each sub-folder but impl/, tests/, fuzz/, bench/, tool/ and the folders of
#                      other targets; passed on to whatever links the library, so a library sees
#                      the public headers of its DEPS, transitively, and nothing else;
#   private/<Folder>   a link to the whole folder, for the library's own sources, tests, fuzz
#                      targets, benchmarks and programs: they see its impl/ and tests/ as well.
# The roots are links, so the compiler reads the sources themselves; they are made again at every
# configure, and a new header at the top of a folder makes CMake configure again before the build.
# Tests, fuzz targets and benchmarks see TestSupport as well (fuzz targets and benchmarks only its
# header-only helpers: they do not link it). Outside Platform/, every target also sees the fence,
# <build>/include/fence: for each SDL, FFmpeg and Asio header on the system's include path a header
# of the same name that stops the compile, so only the platform layer can use those libraries.
#
# The layering check. Every ky_* function records its target (kind, name, folder and its lists of
# dependencies); ky_write_layers(), called once the whole tree is configured, writes them to
# <build>/ky_layers.txt, which scripts/check_layering.py reads in the test run (CTest test
# LayeringCheck): it fails when a file includes a header of a library that its target does not
# link, a private part (impl/, tests/ ...) of another library, or an SDL, FFmpeg or Asio header
# outside the platform layer; when a list names a library whose headers no file it serves
# includes; and when a library's tests link a library built on it. scripts/check_include_cycles.py
# (CTest test IncludeCycleCheck) reads the same file and fails on a circle of includes among the
# files of a target.
#
# Unity builds. The sanitizer and fuzz builds compile the sources of a target in batches of up to 16,
# each batch as one unit (CMAKE_UNITY_BUILD), so file-local names (anonymous namespaces, static
# functions and variables, file-level using-declarations and aliases, macros) must be distinct
# across the sources of a target: across a folder's library sources, and across its tests/. Name a
# helper after its file (`DbfScanFields`, not `Fields`) or make it a member of the file's class.

set(KY_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)
set(KY_PRIVATE_PARTS impl tests fuzz bench tool)
# The header-only helpers of TestSupport, for fuzz targets and benchmarks.
set(KY_TEST_SUPPORT_ROOT ${KY_INCLUDE_ROOTS}/KyTestSupport/public)

# Makes the fence (see above) for the headers below `home` that match the patterns; a header already
# there is kept, so its time does not change.
function(ky_make_fence home)
    if(NOT home)
        return()
    endif()
    list(TRANSFORM ARGN PREPEND ${home}/)
    file(GLOB_RECURSE headers RELATIVE ${home} ${ARGN})
    foreach(h ${headers})
        if(NOT EXISTS ${KY_FENCE}/${h})
            file(WRITE ${KY_FENCE}/${h} "#error \"SDL, FFmpeg and Asio are for the platform layer (Platform/) only\"\n")
        endif()
    endforeach()
endfunction()
set(KY_FENCE ${KY_INCLUDE_ROOTS}/fence)
find_path(KY_SDL2_HOME SDL2/SDL.h)
find_path(KY_FFMPEG_HOME libavutil/avutil.h)
find_path(KY_ASIO_HOME asio.hpp)
ky_make_fence(${KY_SDL2_HOME} SDL2/*.h)
ky_make_fence(${KY_FFMPEG_HOME} libav*/*.h libsw*/*.h libpostproc/*.h)
ky_make_fence(${KY_ASIO_HOME} asio.hpp asio/*.hpp)

# Puts the fence before every other include path of a target outside Platform/.
function(ky_fence target dir)
    string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/Platform/" at)
    if(NOT at EQUAL 0)
        target_include_directories(${target} BEFORE PRIVATE ${KY_FENCE})
    endif()
endfunction()

# The name a folder's headers are included by: its path below Platform/, Libraries/, code/ or
# Tools/, else below the source root.
function(ky_folder_spelling dir out)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "^(Platform|Libraries|code|Tools)/" "" rel "${rel}")
    set(${out} ${rel} PARENT_SCOPE)
endfunction()

# Makes the public and private include roots of target `name` for folder `dir` (see above).
function(ky_make_include_roots name dir)
    ky_folder_spelling(${dir} spelling)
    set(base ${KY_INCLUDE_ROOTS}/${name})
    # Only links live here; removing them leaves the sources alone.
    file(REMOVE_RECURSE ${base})
    set(pub ${base}/public/${spelling})
    file(MAKE_DIRECTORY ${pub})
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*)
    foreach(e ${entries})
        if(IS_DIRECTORY ${dir}/${e})
            list(FIND KY_PRIVATE_PARTS ${e} private)
            if(private GREATER -1 OR EXISTS ${dir}/${e}/CMakeLists.txt)
                continue()
            endif()
        elseif(e MATCHES "\\.(c|cc|cpp)$" OR e STREQUAL "CMakeLists.txt")
            continue()
        endif()
        file(CREATE_LINK ${dir}/${e} ${pub}/${e} SYMBOLIC)
    endforeach()
    set(priv ${base}/private/${spelling})
    get_filename_component(parent ${priv} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${dir} ${priv} SYMBOLIC)
endfunction()

# Records a target for the layering check, with its DEPS, TEST_DEPS, TOOL_DEPS, FUZZ_DEPS and
# BENCH_DEPS.
function(ky_record_layer kind name dir deps test_deps tool_deps fuzz_deps bench_deps)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    ky_folder_spelling(${dir} spelling)
    set(line "${kind}|${name}|${folder}|${spelling}")
    foreach(list deps test_deps tool_deps fuzz_deps bench_deps)
        string(REPLACE ";" "," text "${${list}}")
        string(APPEND line "|${text}")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KY_LAYERS "${line}")
endfunction()

# Writes <build>/ky_layers.txt for scripts/check_layering.py: a line "source<TAB><source tree>",
# then one line per target: kind, name, folder, spelling, DEPS, TEST_DEPS, TOOL_DEPS, FUZZ_DEPS and
# BENCH_DEPS (comma-separated), separated by tabs.
function(ky_write_layers)
    get_property(layers GLOBAL PROPERTY KY_LAYERS)
    set(text "source\t${CMAKE_SOURCE_DIR}\n")
    foreach(l ${layers})
        string(REPLACE "|" "\t" l "${l}")
        string(APPEND text "${l}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/ky_layers.txt "${text}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ky_write_layers)

# A test, fuzz, bench or tool program of library `name`: it links the library and its outside
# libraries and sees the library's private root.
function(ky_library_program target name)
    target_link_libraries(${target} PRIVATE ${name} ${ARGN})
    target_include_directories(${target} PRIVATE ${KY_INCLUDE_ROOTS}/${name}/private)
    ky_fence(${target} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(ky_library name)
    cmake_parse_arguments(KY "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TOOL_DEPS;FUZZ_DEPS;BENCH_DEPS" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    ky_make_include_roots(${name} ${dir})
    ky_record_layer(library ${name} ${dir} "${KY_DEPS}" "${KY_TEST_DEPS}" "${KY_TOOL_DEPS}" "${KY_FUZZ_DEPS}"
                    "${KY_BENCH_DEPS}")
    set(roots ${KY_INCLUDE_ROOTS}/${name})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/(tests|fuzz|bench|tool)/")
    # A sub-folder with a CMakeLists.txt of its own is another target's.
    file(GLOB_RECURSE inner_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
    foreach(l ${inner_lists})
        get_filename_component(inner ${l} DIRECTORY)
        list(FILTER srcs EXCLUDE REGEX "^${inner}/")
    endforeach()
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PRIVATE ${roots}/private PUBLIC ${roots}/public)
        target_link_libraries(${name} PUBLIC ${KY_DEPS} PRIVATE ${KY_PRIVATE_DEPS})
        ky_fence(${name} ${dir})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${roots}/public)
        target_link_libraries(${name} INTERFACE ${KY_DEPS} ${KY_PRIVATE_DEPS})
    endif()

    if(KY_TESTS AND EXISTS ${dir}/tests)
        file(GLOB all_tests CONFIGURE_DEPENDS ${dir}/tests/*Test.cpp)
        file(GLOB threaded CONFIGURE_DEPENDS ${dir}/tests/*ThreadedTest.cpp)
        set(plain ${all_tests})
        if(threaded)
            list(REMOVE_ITEM plain ${threaded})
        endif()
        file(GLOB helpers CONFIGURE_DEPENDS ${dir}/tests/*Fixture.cpp ${dir}/tests/*Helpers.cpp)
        if(plain)
            add_executable(${name}_tests ${plain} ${helpers})
            ky_library_program(${name}_tests ${name} ${KY_PRIVATE_DEPS} ${KY_TEST_DEPS} KyTestSupport
                               GTest::gmock_main)
            ky_add_gtest_suites(${name}_tests)
        endif()
        if(threaded)
            add_executable(${name}_threaded_tests ${threaded} ${helpers})
            ky_library_program(${name}_threaded_tests ${name} ${KY_PRIVATE_DEPS} ${KY_TEST_DEPS} KyTestSupport
                               GTest::gmock_main)
            ky_add_gtest_suites(${name}_threaded_tests LABELS threaded)
            add_dependencies(threaded_tests ${name}_threaded_tests)
        endif()
    endif()

    if(KY_FUZZ AND EXISTS ${dir}/fuzz)
        file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
        foreach(f ${fuzzers})
            get_filename_component(stem ${f} NAME_WE)
            add_executable(fuzz_${stem} ${f})
            ky_library_program(fuzz_${stem} ${name} ${KY_PRIVATE_DEPS} ${KY_FUZZ_DEPS})
            target_include_directories(fuzz_${stem} PRIVATE ${KY_TEST_SUPPORT_ROOT})
            target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
            set_target_properties(fuzz_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
            add_dependencies(fuzz_all fuzz_${stem})
        endforeach()
    endif()

    if(KY_BENCH AND EXISTS ${dir}/bench)
        file(GLOB benches CONFIGURE_DEPENDS ${dir}/bench/*Bench.cpp)
        foreach(b ${benches})
            get_filename_component(stem ${b} NAME_WE)
            string(REGEX REPLACE "Bench$" "" stem ${stem})
            add_executable(bench_${stem} ${b})
            ky_library_program(bench_${stem} ${name} ${KY_PRIVATE_DEPS} ${KY_BENCH_DEPS} benchmark::benchmark)
            target_include_directories(bench_${stem} PRIVATE ${KY_TEST_SUPPORT_ROOT})
            set_target_properties(bench_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
            add_dependencies(benchmarks bench_${stem})
        endforeach()
    endif()

    if(EXISTS ${dir}/tool)
        file(GLOB tools CONFIGURE_DEPENDS ${dir}/tool/*.cpp)
        foreach(t ${tools})
            get_filename_component(stem ${t} NAME_WE)
            add_executable(${stem} ${t})
            ky_library_program(${stem} ${name} ${KY_PRIVATE_DEPS} ${KY_TOOL_DEPS})
            set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
        endforeach()
    endif()
endfunction()

# ky_test_library(<name> [ALWAYS] [DEPS <libraries...>]): a static library of test helpers from every
# .cpp of its folder (TestSupport/, or a folder of its own below it; headers only when it has none),
# built only with the tests; its headers are included as "TestSupport/...". KyTestSupport, in
# TestSupport/ itself, is linked by every test program; another one is linked by the tests that
# name it in TEST_DEPS. The include roots are made in every build, since fuzz targets and
# benchmarks use the header-only helpers. ALWAYS builds it in every build, also without the tests:
# fuzz targets (FUZZ_DEPS of ky_library) and programs link it too, so it links no GoogleTest.
function(ky_test_library name)
    cmake_parse_arguments(KY "ALWAYS" "" "DEPS" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    ky_make_include_roots(${name} ${dir})
    if(name STREQUAL "KyTestSupport")
        ky_record_layer(test-support ${name} ${dir} "${KY_DEPS}" "" "" "" "")
    else()
        ky_record_layer(test-library ${name} ${dir} "${KY_DEPS}" "" "" "" "")
    endif()
    if(NOT KY_TESTS AND NOT KY_ALWAYS)
        return()
    endif()
    set(roots ${KY_INCLUDE_ROOTS}/${name})
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PRIVATE ${roots}/private PUBLIC ${roots}/public)
        target_link_libraries(${name} PUBLIC ${KY_DEPS})
        ky_fence(${name} ${dir})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${roots}/public)
        target_link_libraries(${name} INTERFACE ${KY_DEPS})
    endif()
endfunction()

# ky_program(<name> DEPS <targets...>): one of the programs, from every source below its folder.
function(ky_program name)
    cmake_parse_arguments(KY "" "" "DEPS" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    ky_make_include_roots(${name} ${dir})
    ky_record_layer(program ${name} ${dir} "${KY_DEPS}" "" "" "" "")
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER srcs EXCLUDE REGEX "/(tests|fuzz|bench)/")
    add_executable(${name} ${srcs})
    target_include_directories(${name} PRIVATE ${KY_INCLUDE_ROOTS}/${name}/private)
    target_link_libraries(${name} PRIVATE ${KY_DEPS})
    ky_fence(${name} ${dir})
endfunction()
