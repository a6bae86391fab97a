# ccache only hits JUCE's sources with time_macros sloppiness (they expand __DATE__/__TIME__);
# the base directory and not hashing the working folder (debug info names it) let a fresh clone in
# another folder reuse the cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime
                CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
