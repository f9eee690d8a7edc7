# Drawing goes through the ordinary libGL (glvnd), which dispatches to whichever vendor made the
# current context: the view's window or the tests' off-screen pbuffer.
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(twVornalCore ${core_scope} OpenGL::GL vornalGLCurrent)

# The drawing tests need an off-screen context; the test target is made after this file is read.
function(vornal_render_test_deps)
    if(TARGET twVornal_tests)
        target_link_libraries(twVornal_tests PRIVATE vornalOffscreenGL)
    endif()
endfunction()
cmake_language(DEFER CALL vornal_render_test_deps)
