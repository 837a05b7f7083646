# The Android build's dependencies, built from source trees instead of Debian's binaries.
#
# STRIKELINE_ANDROID_DEPS names a folder holding one unpacked source tree per dependency,
# as `apt-get source PACKAGE` leaves them on a Debian 12 machine (docs/android.md):
#
#   libsdl2-2.26.5+dfsg               SDL 2 (its CMake; the Java glue comes separately)
#   bullet-3.24+dfsg                  Bullet physics (its CMake, the three core libraries)
#   recastnavigation-1.5.1+git*       Recast/Detour (its CMake)
#   sqlite3-3.40.1                    SQLite (its amalgamation: `./configure && make sqlite3.c`)
#   spdlog-1.10.0+ds                  spdlog (its CMake, with the fmt below)
#   fmtlib-9.1.0+ds1                  fmt (its CMake)
#   glm-0.9.9.8+ds                    glm (headers)
#   nlohmann-json3-3.11.2             nlohmann/json (headers)
#   tinygltf-2.7.0+dfsg               tinygltf (one header, compiled here)
#   stb-0.0~git20220908.8b5f1f3+ds    stb (headers, compiled here)
#   imgui-1.86+ds                     Dear ImGui (its four sources, compiled here)
#
# Each defines the target the rest of the build already links (SDL2::SDL2, fmt::fmt, ...),
# and find_package / pkg_check_modules are answered from them, so no folder's CMakeLists.txt
# needs an Android case. Every version is the one Debian 12 ships for the Linux build.

set(STRIKELINE_ANDROID_DEPS "" CACHE PATH "Folder with the dependencies' source trees")
if(NOT IS_DIRECTORY "${STRIKELINE_ANDROID_DEPS}")
  message(FATAL_ERROR "Android: set STRIKELINE_ANDROID_DEPS to the folder holding the "
                      "dependencies' source trees (docs/android.md); got \"${STRIKELINE_ANDROID_DEPS}\"")
endif()

# sl_android_source(VAR GLOB FILE): the one tree matching GLOB that holds FILE.
function(sl_android_source var pattern marker)
  file(GLOB found LIST_DIRECTORIES true "${STRIKELINE_ANDROID_DEPS}/${pattern}")
  set(hit "")
  foreach(d IN LISTS found)
    if(IS_DIRECTORY "${d}" AND EXISTS "${d}/${marker}")
      list(APPEND hit "${d}")
    endif()
  endforeach()
  list(LENGTH hit n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "Android: need exactly one source tree ${STRIKELINE_ANDROID_DEPS}/"
                        "${pattern} holding ${marker}; found ${n}: ${hit}")
  endif()
  set(${var} "${hit}" PARENT_SCOPE)
endfunction()

sl_android_source(SL_SDL_SRC "libsdl2-2.26.5*" include/SDL.h)
sl_android_source(SL_BULLET_SRC "bullet-3.24*" src/btBulletDynamicsCommon.h)
sl_android_source(SL_RECAST_SRC "recastnavigation-1.5.1*" Recast/Include/Recast.h)
sl_android_source(SL_SQLITE_SRC "sqlite3-3.40.1*" sqlite3.c)
sl_android_source(SL_SPDLOG_SRC "spdlog-1.10.0*" include/spdlog/spdlog.h)
sl_android_source(SL_FMT_SRC "fmtlib-9.1.0*" include/fmt/format.h)
sl_android_source(SL_GLM_SRC "glm-0.9.9.8*" glm/glm.hpp)
sl_android_source(SL_JSON_SRC "nlohmann-json3-3.11.2*" include/nlohmann/json.hpp)
sl_android_source(SL_TINYGLTF_SRC "tinygltf-2.7.0*" tiny_gltf.h)
sl_android_source(SL_STB_SRC "stb-0.0~git20220908*" stb_image.h)
sl_android_source(SL_IMGUI_SRC "imgui-1.86*" imgui.cpp)

# Static everything but SDL: one libmain.so beside libSDL2.so, with libc++ linked in.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)

# ---- SDL 2: libSDL2.so, the library SDL's Java glue loads first ----
set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
set(SDL_TEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${SL_SDL_SRC} ${CMAKE_BINARY_DIR}/deps/sdl2 EXCLUDE_FROM_ALL)
# The game includes <SDL2/SDL.h>, as Debian installs it: give the headers that prefix.
set(SL_SDL_SHIM ${CMAKE_BINARY_DIR}/deps/sdl2-include)
file(MAKE_DIRECTORY ${SL_SDL_SHIM})
file(CREATE_LINK ${SL_SDL_SRC}/include ${SL_SDL_SHIM}/SDL2 SYMBOLIC COPY_ON_ERROR)
target_include_directories(SDL2 INTERFACE ${SL_SDL_SHIM} ${SL_SDL_SRC}/include)

# ---- fmt, then spdlog on it (as Debian builds spdlog: external fmt) ----
set(FMT_INSTALL OFF CACHE BOOL "" FORCE)
set(FMT_TEST OFF CACHE BOOL "" FORCE)
set(FMT_DOC OFF CACHE BOOL "" FORCE)
add_subdirectory(${SL_FMT_SRC} ${CMAKE_BINARY_DIR}/deps/fmt EXCLUDE_FROM_ALL)
set(SPDLOG_FMT_EXTERNAL ON CACHE BOOL "" FORCE)
set(SPDLOG_BUILD_EXAMPLE OFF CACHE BOOL "" FORCE)
set(SPDLOG_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(SPDLOG_INSTALL OFF CACHE BOOL "" FORCE)

# ---- header-only ----
add_library(sl_glm INTERFACE)
target_include_directories(sl_glm SYSTEM INTERFACE ${SL_GLM_SRC})
add_library(glm::glm ALIAS sl_glm)
add_library(sl_json INTERFACE)
target_include_directories(sl_json SYSTEM INTERFACE ${SL_JSON_SRC}/include)
add_library(nlohmann_json::nlohmann_json ALIAS sl_json)

# ---- SQLite: the amalgamation ----
add_library(sl_sqlite3 STATIC ${SL_SQLITE_SRC}/sqlite3.c)
target_include_directories(sl_sqlite3 SYSTEM PUBLIC ${SL_SQLITE_SRC})
target_compile_definitions(sl_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
add_library(SQLite::SQLite3 ALIAS sl_sqlite3)

# ---- Bullet: the three libraries the Linux build links ----
foreach(opt BUILD_BULLET2_DEMOS BUILD_CPU_DEMOS BUILD_OPENGL3_DEMOS BUILD_EXTRAS
            BUILD_UNIT_TESTS BUILD_PYBULLET BUILD_BULLET3 INSTALL_LIBS USE_GRAPHICAL_BENCHMARK)
  set(${opt} OFF CACHE BOOL "" FORCE)
endforeach()
add_subdirectory(${SL_BULLET_SRC} ${CMAKE_BINARY_DIR}/deps/bullet EXCLUDE_FROM_ALL)
add_library(sl_bullet INTERFACE)
target_include_directories(sl_bullet SYSTEM INTERFACE ${SL_BULLET_SRC}/src)
target_link_libraries(sl_bullet INTERFACE BulletSoftBody BulletDynamics BulletCollision LinearMath)

# ---- Recast/Detour: engine/nav finds them by these cache entries ----
set(RECASTNAVIGATION_DEMO OFF CACHE BOOL "" FORCE)
set(RECASTNAVIGATION_TESTS OFF CACHE BOOL "" FORCE)
set(RECASTNAVIGATION_EXAMPLES OFF CACHE BOOL "" FORCE)
add_subdirectory(${SL_RECAST_SRC} ${CMAKE_BINARY_DIR}/deps/recast EXCLUDE_FROM_ALL)
foreach(part Recast Detour DetourCrowd DetourTileCache)
  target_include_directories(${part} SYSTEM INTERFACE ${SL_RECAST_SRC}/${part}/Include)
endforeach()
set(RECAST_INCLUDE_DIR ${SL_RECAST_SRC}/Recast/Include CACHE PATH "" FORCE)
set(RECAST_LIB Recast CACHE STRING "" FORCE)
set(DETOUR_LIB Detour CACHE STRING "" FORCE)
set(DETOUR_CROWD_LIB DetourCrowd CACHE STRING "" FORCE)
set(DETOUR_TILECACHE_LIB DetourTileCache CACHE STRING "" FORCE)

# ---- stb (pictures in, screenshots out), tinygltf on it, Dear ImGui ----
set(SL_GEN ${CMAKE_BINARY_DIR}/deps/generated)
file(WRITE ${SL_GEN}/stb_impl.c
  "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
add_library(sl_stb STATIC ${SL_GEN}/stb_impl.c)
target_include_directories(sl_stb SYSTEM PUBLIC ${SL_STB_SRC})

# Debian's repack drops tinygltf's bundled json.hpp and stb: the trees above stand in.
file(WRITE ${SL_GEN}/tinygltf_impl.cpp
  "#include <nlohmann/json.hpp>\n#include <stb_image.h>\n#include <stb_image_write.h>\n"
  "#define TINYGLTF_IMPLEMENTATION\n#define TINYGLTF_NO_INCLUDE_JSON\n"
  "#define TINYGLTF_NO_INCLUDE_STB_IMAGE\n#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE\n"
  "#include <tiny_gltf.h>\n")
add_library(sl_tinygltf STATIC ${SL_GEN}/tinygltf_impl.cpp)
target_include_directories(sl_tinygltf SYSTEM PUBLIC ${SL_TINYGLTF_SRC})
target_link_libraries(sl_tinygltf PUBLIC sl_json sl_stb)

add_library(sl_imgui STATIC ${SL_IMGUI_SRC}/imgui.cpp ${SL_IMGUI_SRC}/imgui_draw.cpp
                            ${SL_IMGUI_SRC}/imgui_tables.cpp ${SL_IMGUI_SRC}/imgui_widgets.cpp)
target_include_directories(sl_imgui SYSTEM PUBLIC ${SL_IMGUI_SRC})
target_link_libraries(sl_imgui PUBLIC sl_stb)

# ---- answering the Linux build's lookups from the targets above ----
set(SL_ANDROID_PROVIDED SDL2 SQLite3 nlohmann_json spdlog fmt glm PkgConfig GTest benchmark)
macro(find_package name)
  if(NOT "${name}" IN_LIST SL_ANDROID_PROVIDED)
    _find_package(${ARGV})
  endif()
endmacro()

# pkg_check_modules(PREFIX [REQUIRED] [IMPORTED_TARGET] MODULE): PkgConfig::PREFIX.
function(pkg_check_modules prefix)
  set(modules ${ARGN})
  list(REMOVE_ITEM modules REQUIRED QUIET IMPORTED_TARGET GLOBAL NO_CMAKE_PATH
       NO_CMAKE_ENVIRONMENT_PATH)
  set(map_bullet sl_bullet)
  set(map_imgui sl_imgui)
  set(map_stb sl_stb)
  set(map_tinygltf sl_tinygltf)
  set(map_sdl2 SDL2::SDL2)
  set(links "")
  foreach(m IN LISTS modules)
    if(NOT DEFINED map_${m})
      message(FATAL_ERROR "Android: no source tree stands in for the pkg-config module ${m}")
    endif()
    list(APPEND links ${map_${m}})
  endforeach()
  if(NOT TARGET PkgConfig::${prefix})
    add_library(PkgConfig::${prefix} INTERFACE IMPORTED)
    set_target_properties(PkgConfig::${prefix} PROPERTIES INTERFACE_LINK_LIBRARIES "${links}")
  endif()
  set(${prefix}_FOUND TRUE PARENT_SCOPE)
endfunction()

# spdlog looks for fmt with find_package, answered above, so it comes after the overrides.
add_subdirectory(${SL_SPDLOG_SRC} ${CMAKE_BINARY_DIR}/deps/spdlog EXCLUDE_FROM_ALL)

# ---- the game's library: libmain.so, whose SDL_main the Java glue calls ----
function(strikeline_android_main)
  add_library(main SHARED ${PROJECT_SOURCE_DIR}/android/app/src/main/cpp/android_main.cpp)
  target_link_libraries(main PRIVATE strikeline_app SDL2::SDL2 android log)
  target_include_directories(main PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL strikeline_android_main)
