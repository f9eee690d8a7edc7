# A form tool built from an inline profile in the (radius, height) plane: a 16 mm cutter
# with a 30-degree chamfer at its tip, on a narrower neck.
STOCKCUBE 0 0 -20 60 40 0 ;
GENERICTOOL
  CUTTING
    LINE ps 0 0 pe 5 0
    LINE ps 5 0 pe 8 5
    LINE ps 8 5 pe 8 15
    LINE ps 8 15 pe 0 15
  NONCUTTING
    LINE ps 0 0 pe 4 0
    LINE ps 4 0 pe 4 25
    LINE ps 4 25 pe 0 25
  ;
RAPID X -10 Y 20 Z 10 ;
RAPID Z -5 ;
CUT X 70 ;
RAPID Z 10 ;
