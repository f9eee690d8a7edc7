# Two tools, and moves for the second only.
STOCKCYLINDER -30 10 5 5 0 1 0 0 ;
TOOL 10 0 30 ;
TOOL 6 3 20 ;
RAPID X 0 Y 0 Z 10 ;
CUT X 10 ;
CUT X 20 ;
