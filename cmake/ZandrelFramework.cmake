# The framework modules are compiled once into one static library that everything links.
add_library(zandrel_juce STATIC)
target_link_libraries(zandrel_juce
  PRIVATE
    juce::juce_core juce::juce_data_structures juce::juce_events
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
  PUBLIC
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS
    juce::juce_recommended_config_flags
    Threads::Threads ${CMAKE_DL_LIBS})

set(_juce_defs
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_WEB_BROWSER=0
  # libcurl gives https to the online services; its per-request overhead is paid on background threads.
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_STANDALONE_APPLICATION=1
  JUCE_USE_XSHM=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_APPLICATION_NAME_STRING="Zandrel"
  JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")
target_compile_definitions(zandrel_juce PUBLIC ${_juce_defs})
# Every unit must agree on the framework's debug flag, or it refuses to link.
target_compile_definitions(zandrel_juce PUBLIC $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1> $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

# Consumers need the module include paths that the INTERFACE module targets carry.
get_target_property(_juce_core_inc juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(zandrel_juce SYSTEM PUBLIC ${_juce_core_inc})
add_library(Zandrel::juce ALIAS zandrel_juce)

# The sanitizer pass looks for faults in our code: the framework's own undefined-behaviour reports
# (memcmp on empty blocks and the like) are not ours to fix, while its memory use stays checked.
if(ZANDREL_SANITIZE)
  target_compile_options(zandrel_juce PRIVATE -fno-sanitize=undefined)
endif()
