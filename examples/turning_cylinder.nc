# Turning a bar of diameter 40 along the Z axis with a 55-degree diamond insert.
STOCKCYLINDER 80 20 0 0 0 0 0 1 ;
SETTURNINGROTARYAXIS Z ;
SETTURNINGSPINDLEMODE 1 ;

# Nose radius 0.8, inscribed circle 12.7, nose angle 55, mounted at 0; extruded 5 mm along Z.
LATHETOOL DIAMOND 0.8 12.7 55 0 X 0 Y 0 Z 5 ;
RAPID X 25 Y 0 Z 85 ;
TURN X 18 ;
TURN Z 20 ;
TURN X 25 ;
RAPID Z 85 ;
TURN X 15 ;
TURN Z 50 ;
TURN X 18 Z 40 ;
TURN X 25 ;
RAPID Z 100 ;
