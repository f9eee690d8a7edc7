# Two target meshes; the simulation compares with the first only.
STOCKCUBE 0 0 -20 100 50 0 ;
TARGETFILE target_low.stl ;
TARGETFILE target_high.stl ;
TOOL 10 0 30 ;
