# Debian packages from the install rules: one package per install component
# that orv_package_component() declares, built by CPack's DEB generator
# (`make package`, or `cpack -G DEB` in a configured build tree).
#
# Dependencies on other distribution packages come from dpkg-shlibdeps, and
# those between our own packages from the link graph (orv_package_component's
# DEPENDS), since dpkg-shlibdeps cannot see a package that is being built
# beside it.

set(ORV_PACKAGE_MAINTAINER "orvsuite maintainers <maintainers@orvsuite.invalid>"
    CACHE STRING "Maintainer named in the Debian packages and their changelog")
set(ORV_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the packages")
set(ORV_PACKAGE_DIST unstable CACHE STRING "Distribution named in the packages' changelog")

set(ORV_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)

# orv_package_component(COMPONENT "one-line summary" DESCRIPTION text
#                       [SHARED_LIBRARY] [SECTION section] [DEPENDS component...]
#                       [DEPENDS_ON_TARGETS target...] [DEBIAN_DEPENDS package...])
#
# Declares the install component COMPONENT as the Debian package of the same
# name, with its copyright and changelog files. SHARED_LIBRARY: it holds a
# shared library in the loader's path. DEPENDS names components
# whose package this one needs at the same version; DEPENDS_ON_TARGETS does
# the same for the packages that hold those targets of ours (others are
# ignored: dpkg-shlibdeps finds them). DEBIAN_DEPENDS are distribution
# packages that no binary of the package shows a need for, such as the -dev
# package of a library that a pkg-config file requires.
function(orv_package_component component summary)
    cmake_parse_arguments(PKG "SHARED_LIBRARY" "SECTION;DESCRIPTION"
        "DEPENDS;DEPENDS_ON_TARGETS;DEBIAN_DEPENDS" ${ARGN})
    if(NOT PKG_DESCRIPTION)
        message(FATAL_ERROR "orv_package_component(${component}): DESCRIPTION is required")
    endif()
    foreach(target IN LISTS PKG_DEPENDS_ON_TARGETS)
        if(TARGET ${target})
            get_target_property(owner ${target} ORV_PACKAGE_COMPONENT)
            if(owner)
                list(APPEND PKG_DEPENDS ${owner})
            endif()
        endif()
    endforeach()
    string(TOUPPER ${component} upper)
    if(NOT PKG_SECTION)
        if(component MATCHES "-dev$")
            set(PKG_SECTION libdevel)
        elseif(component MATCHES "^lib")
            set(PKG_SECTION libs)
        else()
            set(PKG_SECTION misc)
        endif()
    endif()
    set_property(GLOBAL APPEND PROPERTY ORV_PACKAGE_COMPONENTS ${component})
    set_property(GLOBAL PROPERTY ORV_PACKAGE_${upper}_SECTION ${PKG_SECTION})
    set_property(GLOBAL PROPERTY ORV_PACKAGE_${upper}_SUMMARY "${summary}")
    set_property(GLOBAL PROPERTY ORV_PACKAGE_${upper}_DESCRIPTION "${PKG_DESCRIPTION}")
    set_property(GLOBAL PROPERTY ORV_PACKAGE_${upper}_DEPENDS ${PKG_DEPENDS})
    set_property(GLOBAL PROPERTY ORV_PACKAGE_${upper}_DEBIAN_DEPENDS ${PKG_DEBIAN_DEPENDS})
    set_property(GLOBAL PROPERTY ORV_PACKAGE_${upper}_SHARED_LIBRARY ${PKG_SHARED_LIBRARY})

    set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${component})
    install(FILES ${ORV_PACKAGING_DIR}/copyright DESTINATION ${docdir} COMPONENT ${component}
        EXCLUDE_FROM_ALL)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${docdir} COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()

# TEXT with its paragraphs (split at "\n") wrapped at 79 columns and an
# empty line between them, as a package's extended description is written.
function(orv_wrap_description text out_var)
    string(REPLACE "\n" ";" paragraphs "${text}")
    set(lines)
    foreach(paragraph IN LISTS paragraphs)
        if(lines)
            list(APPEND lines "")
        endif()
        string(REPLACE " " ";" words "${paragraph}")
        set(line "")
        foreach(word IN LISTS words)
            string(LENGTH "${line} ${word}" length)
            if(line STREQUAL "")
                set(line "${word}")
            elseif(length GREATER 78)
                list(APPEND lines "${line}")
                set(line "${word}")
            else()
                string(APPEND line " ${word}")
            endif()
        endforeach()
        list(APPEND lines "${line}")
    endforeach()
    list(JOIN lines "\n" wrapped)
    set(${out_var} "${wrapped}" PARENT_SCOPE)
endfunction()

# Writes the CPack settings for every declared component. Called once, after
# every folder has declared its components.
function(orv_finish_packaging)
    set(CPACK_PACKAGE_NAME orvsuite)
    set(CPACK_PACKAGE_VENDOR orvsuite)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_CONTACT "${ORV_PACKAGE_MAINTAINER}")
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORV_PACKAGE_RELEASE})
    set(CPACK_DEBIAN_PACKAGE_SOURCE orvsuite)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
    set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
    # Relative to each package's staging tree, where dpkg-shlibdeps runs:
    # the libraries that only our programs load, and the library directory
    # of every sibling package, whose libraries it must find to read the
    # binaries' needs (the dependency on a sibling comes from DEPENDS).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS .${CPACK_PACKAGING_INSTALL_PREFIX}/${ORV_PRIVATE_LIBDIR})
    # Manual pages are compressed in the staging tree only: an install with
    # `cmake --install` keeps them as they are in the source tree.
    get_property(man_pages GLOBAL PROPERTY ORV_MAN_PAGES)
    set(CPACK_ORV_MAN_PAGES ${man_pages})
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/compress-man-pages.cmake)

    get_property(components GLOBAL PROPERTY ORV_PACKAGE_COMPONENTS)
    set(CPACK_COMPONENTS_ALL ${components})
    foreach(component IN LISTS components)
        list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
            ../${component}${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
    endforeach()
    foreach(component IN LISTS components)
        string(TOUPPER ${component} upper)
        get_property(section GLOBAL PROPERTY ORV_PACKAGE_${upper}_SECTION)
        get_property(summary GLOBAL PROPERTY ORV_PACKAGE_${upper}_SUMMARY)
        get_property(description GLOBAL PROPERTY ORV_PACKAGE_${upper}_DESCRIPTION)
        get_property(depends GLOBAL PROPERTY ORV_PACKAGE_${upper}_DEPENDS)
        get_property(debian_depends GLOBAL PROPERTY ORV_PACKAGE_${upper}_DEBIAN_DEPENDS)
        list(JOIN debian_depends ", " CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS)
        set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${component})
        set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section})
        orv_wrap_description("${description}" description)
        set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}")
        set(CPACK_COMPONENT_${upper}_DEPENDS ${depends})
        get_property(shared_library GLOBAL PROPERTY ORV_PACKAGE_${upper}_SHARED_LIBRARY)
        if(shared_library)
            # The loader's cache is refreshed through libc's trigger.
            set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${ORV_PACKAGING_DIR}/triggers)
        endif()
    endforeach()

    configure_file(${ORV_PACKAGING_DIR}/changelog.Debian.in
        ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
    # -n: no name or time stamp in the header, so that the package is the
    # same from one build to the next.
    execute_process(
        COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
        RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
        message(FATAL_ERROR "cannot compress the packages' changelog: ${gzip_result}")
    endif()

    include(CPack)
endfunction()
