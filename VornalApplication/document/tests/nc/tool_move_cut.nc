# The MOVE only brings the tool to its start; the CUT is the one move.
TOOL 10 0 30 ;
MOVE Z 50 ;
CUT X 10 ;
