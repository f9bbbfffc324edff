# SPDX-License-Identifier: GPL-2.0-or-later
# The player behind tools/make_pictures.py: the real screens on the scripted
# machine, with the globals of the tests.
add_executable(make_pictures ${CMAKE_CURRENT_LIST_DIR}/make_pictures.cpp)
target_link_libraries(make_pictures PRIVATE drav_core drav_test_globals)
drav_use_backend(make_pictures platform_scripted)

# The pictures in docs/pictures/ are what the player and the renderer make.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME pictures_generated
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_pictures.py --check
                 --player $<TARGET_FILE:make_pictures>)
