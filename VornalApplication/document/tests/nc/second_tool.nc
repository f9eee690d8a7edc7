# The second tool starts where its own first record puts it, not where the first tool stopped.
TOOL 10 0 30 ;
RAPID X 0 Y 0 Z 50 ;
CUT X 40 ;
TOOL 6 3 20 ;
RAPID X 5 Y 5 Z 20 ;
CUT X 15 ;
