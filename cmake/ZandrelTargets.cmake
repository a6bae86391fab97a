# Conventions shared by every target of ours.

set(ZANDREL_WARNINGS -Wall -Wextra)

# A subsystem library: every .cpp in the folder (not below it), its folder's parent on the include path
# so that headers are included as "core/SxImage.h".
function(zandrel_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  file(GLOB _headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT _sources)
    # A folder whose code has not arrived yet still gives its dependents something to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE Zandrel::juce ${ARG_DEPENDS})
    add_library(Zandrel::${name} ALIAS ${name})
    return()
  endif()
  add_library(${name} STATIC ${_sources} ${_headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ZANDREL_WARNINGS})
  target_link_libraries(${name} PUBLIC Zandrel::juce ${ARG_DEPENDS})
  add_library(Zandrel::${name} ALIAS ${name})
endfunction()

# Test executables of one folder of tests/: files ending in _gui_test.cpp need an X server (label gui),
# files ending in _gpu_test.cpp need an EGL context (label gpu), the rest need neither (label unit).
# Each label becomes one executable; every test case runs as its own CTest test.
set_property(GLOBAL PROPERTY ZANDREL_UNIT_TEST_TARGETS "")
function(zandrel_add_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  set(_gui "")
  set(_gpu "")
  set(_unit "")
  foreach(f ${_all})
    if(f MATCHES "_gui_test\\.cpp$")
      list(APPEND _gui ${f})
    elseif(f MATCHES "_gpu_test\\.cpp$")
      list(APPEND _gpu ${f})
    else()
      list(APPEND _unit ${f})
    endif()
  endforeach()
  foreach(label unit gui gpu)
    # The sanitizer pass runs the unit tests only.
    if(ZANDREL_SANITIZE AND NOT label STREQUAL "unit")
      continue()
    endif()
    if(_${label})
      set(target ${folder}_${label}_tests)
      add_executable(${target} ${_${label}} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
      target_compile_options(${target} PRIVATE ${ZANDREL_WARNINGS})
      target_link_libraries(${target} PRIVATE zandrel_test_support ${ARG_DEPENDS})
      if(label STREQUAL "gui")
        target_compile_definitions(${target} PRIVATE ZANDREL_TEST_NEEDS_GUI=1)
      endif()
      gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${label} TIMEOUT 300
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      if(label STREQUAL "unit")
        set_property(GLOBAL APPEND PROPERTY ZANDREL_UNIT_TEST_TARGETS ${target})
      endif()
    endif()
  endforeach()
endfunction()

# Every library of ours that exists so far, for benchmarks and fuzz targets that may use any of them.
function(zandrel_all_libraries out)
  set(_libs "")
  foreach(lib platform core gpu layers widgets canvas paper joiner weave online app)
    if(TARGET ${lib})
      list(APPEND _libs ${lib})
    endif()
  endforeach()
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()
