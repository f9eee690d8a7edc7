# The turning program's moves with a mill: the rotary axis does not make them turning moves.
STOCKCYLINDER 50 20 0 0 0 0 1 0 ;
SETTURNINGROTARYAXIS Y ;
TOOL 10 0 30 ;
RAPID X 25 Y 60 Z 0 ;
TURN X 18 ;
