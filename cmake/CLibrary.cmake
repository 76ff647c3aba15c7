# orv_add_c_library(NAME SOURCES src... HEADER header [PKGCONFIG template.pc.in]
#                   [PUBLIC libs...] [PRIVATE libs...]
#                   SUMMARY "what it does" DESCRIPTION "a sentence or two"
#                   [DEV_DEPENDS debian-package...])
#
# A shared library with a C interface, installed the way Debian splits a
# library: the versioned object in the install component lib<NAME><SOVERSION>
# (its package, named after the SONAME), the header, the .so link and the
# pkg-config file in lib<NAME>-dev. The SONAME version follows the project's
# major version, so the package name and the SONAME cannot drift apart.
#
# The pkg-config template is configured with @ONLY; it may use
# @PROJECT_VERSION@ and @CMAKE_INSTALL_LIBDIR@/@CMAKE_INSTALL_INCLUDEDIR@.
# The -dev package needs the packages in DEV_DEPENDS, which hold what the
# pkg-config file requires.
function(orv_add_c_library name)
    cmake_parse_arguments(LIB "" "HEADER;PKGCONFIG;SUMMARY;DESCRIPTION"
        "SOURCES;PUBLIC;PRIVATE;DEV_DEPENDS" ${ARGN})
    if(NOT LIB_SOURCES OR NOT LIB_HEADER OR NOT LIB_SUMMARY OR NOT LIB_DESCRIPTION)
        message(FATAL_ERROR
            "orv_add_c_library(${name}): SOURCES, HEADER, SUMMARY and DESCRIPTION are required")
    endif()

    add_library(${name} SHARED ${LIB_SOURCES} ${LIB_HEADER})
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${ORV_SOVERSION}
        PUBLIC_HEADER ${LIB_HEADER})
    target_include_directories(${name} PUBLIC
        $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${name} PUBLIC ${LIB_PUBLIC} PRIVATE ${LIB_PRIVATE})

    orv_library_components(${name} runtime dev)
    set_target_properties(${name} PROPERTIES ORV_PACKAGE_COMPONENT ${runtime})
    install(TARGETS ${name}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
            COMPONENT ${runtime} NAMELINK_COMPONENT ${dev}
        PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${dev})
    if(LIB_PKGCONFIG)
        configure_file(${LIB_PKGCONFIG} ${name}.pc @ONLY)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${dev})
    endif()
    orv_package_component(${runtime} "${LIB_SUMMARY} - shared library" SHARED_LIBRARY
        DESCRIPTION "${LIB_DESCRIPTION}\nThis package holds the shared library."
        DEPENDS_ON_TARGETS ${LIB_PUBLIC} ${LIB_PRIVATE})
    orv_package_component(${dev} "${LIB_SUMMARY} - development files"
        DESCRIPTION "${LIB_DESCRIPTION}\nThis package holds the header, the pkg-config file and the link to the shared library."
        DEPENDS ${runtime} DEBIAN_DEPENDS ${LIB_DEV_DEPENDS})
endfunction()

# The install components of library NAME: lib<NAME><SOVERSION> for the
# object, lib<NAME>-dev for what a build against it needs. A name that ends
# in a digit takes a hyphen before the version, as Debian names packages.
function(orv_library_components name runtime_var dev_var)
    if(name MATCHES "[0-9]$")
        set(${runtime_var} lib${name}-${ORV_SOVERSION} PARENT_SCOPE)
    else()
        set(${runtime_var} lib${name}${ORV_SOVERSION} PARENT_SCOPE)
    endif()
    set(${dev_var} lib${name}-dev PARENT_SCOPE)
endfunction()
