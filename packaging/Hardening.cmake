# Debian's hardening flags, as its packages are built with them: dpkg-buildflags with every
# hardening feature on (stack protector, _FORTIFY_SOURCE, format checks, relro, bind now; PIE is
# the compiler's default), less what is not hardening (-g, -O2, path maps: the build type says
# those). Without dpkg-buildflags, the same flags as Debian 12 gives them. Applied to every
# target of a build that is not sanitized (tests/acceptance/package-check.sh runs
# hardening-check on the packaged binaries).
set(TARNWICK_HARDENING_COMPILE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
    -Werror=format-security)
set(TARNWICK_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
find_program(TARNWICK_DPKG_BUILDFLAGS dpkg-buildflags)
if(TARNWICK_DPKG_BUILDFLAGS)
    set(flags)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    "${TARNWICK_DPKG_BUILDFLAGS}" --get ${kind}
            OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
        if(status EQUAL 0)
            separate_arguments(value UNIX_COMMAND "${value}")
            list(APPEND flags ${value})
        endif()
    endforeach()
    set(compile)
    set(link)
    foreach(flag ${flags})
        if(flag MATCHES "^-Wl,")
            list(APPEND link ${flag})
        elseif(flag MATCHES "^(-D_FORTIFY_SOURCE|-U_FORTIFY_SOURCE|-fstack-protector|-fstack-clash|-fcf-protection|-Wformat|-Werror=format)")
            list(APPEND compile ${flag})
        endif()
    endforeach()
    if(compile AND link)
        list(REMOVE_DUPLICATES compile)
        set(TARNWICK_HARDENING_COMPILE ${compile})
        set(TARNWICK_HARDENING_LINK ${link})
    endif()
endif()
# Stack clash protection and control-flow protection (CET), which Debian's later dpkg-buildflags
# turns on too and hardening-check (devscripts) asks for. (On Debian 12 the program gets no CET
# property all the same: the C library's start files lack it, and the linker drops it then.)
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "TARNWICK_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known} AND NOT flag IN_LIST TARNWICK_HARDENING_COMPILE)
        list(APPEND TARNWICK_HARDENING_COMPILE ${flag})
    endif()
endforeach()
foreach(flag ${TARNWICK_HARDENING_COMPILE})
    if(flag MATCHES "_FORTIFY_SOURCE")
        # Glibc's fortified functions need the optimiser; unoptimised, it warns (an error here).
        add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
    else()
        add_compile_options(${flag})
    endif()
endforeach()
add_link_options(${TARNWICK_HARDENING_LINK})
message(STATUS "Hardening: ${TARNWICK_HARDENING_COMPILE} ${TARNWICK_HARDENING_LINK}")
