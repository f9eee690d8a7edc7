# Collisions between objects: distance queries on bounding-volume hierarchies of triangle meshes.
find_package(fcl REQUIRED)
target_link_libraries(twVornalCore ${core_scope} fcl)
