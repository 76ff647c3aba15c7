# CPack runs this in every component's staging tree before it packs it:
# Debian ships manual pages compressed. CPACK_ORV_MAN_PAGES lists them
# relative to the install prefix.
foreach(page IN LISTS CPACK_ORV_MAN_PAGES)
    foreach(component IN LISTS CPACK_COMPONENTS_ALL)
        set(file ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}/${page})
        if(EXISTS ${file})
            # -n: no name or time stamp in the header, for reproducible packages.
            execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "cannot compress ${file}")
            endif()
        endif()
    endforeach()
endforeach()
