# The folders that make up the build, in dependency order. Stand-ins for the
# platform (thread library, designer host, console tools) come before the
# deliverables that are tested against them; the fuzz targets of every
# parser come last, then the checks of our own scripts.
set(ORV_COMPONENTS
    uniquefd
    strl
    flow/tavo
    flow/ulm
    sakguard
    sakguard-standins
    designer/host
    designer/project
    designer/tool
    fuzz
    scripts/tests
)
foreach(dir IN LISTS ORV_COMPONENTS)
    add_subdirectory(${dir})
endforeach()
