# Three-axis milling on a 100 x 80 x 30 block with two mills.
# The finished part (a block 2 mm lower) is given as target mesh beside this program.
STOCKCUBE 0 0 0 100 80 30 ;
TARGETFILE milling_target.stl ;

# A 10 mm flat end mill (corner radius 0) with 30 mm flutes.
TOOL 10 0 30 ;
RAPID X -10 Y -10 Z 50 ;
RAPID Z 28 ;
CUT X 110 ;
CUT Y 0 ;
CUT X -10 ;
CUT Y 10 ;
CUT X 110 ;
# A pocket corner: clockwise and counter-clockwise circular cuts about centres in the XY plane.
RAPID Z 40 ;
RAPID X 30 Y 40 ;
CUT Z 20 ;
ARCCL X 50 Y 20 CX 50 CY 40 NX 0 NY 0 NZ 1 ;
ARCCC X 70 Y 40 CX 50 CY 40 ;
CUT X 30 ;
RAPID Z 50 ;

# A 6 mm ball mill spirals down a helix: three quarter turns, dropping 6 mm.
TOOL 6 3 20 ;
RAPID X 60 Y 40 Z 35 ;
CUT Z 25 ;
ARCCUT CX 50 CY 40 CZ 25 NX 0 NY 0 NZ 1 SWEEP 270 HCHANGE -6 ;
ARCCUT CW SWEEP 90 RCHANGE 2 ;
MOVE Z 60 ;
