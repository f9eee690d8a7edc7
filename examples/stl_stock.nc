# The stock is a mesh: a 40 mm cube stored as an STL file beside this program; its name is
# looked up in the program's own directory.
STOCKFILE stl_stock.stl ;
TOOL 8 0 25 ;
RAPID X -10 Y 20 Z 50 ;
RAPID Z 35 ;
CUT X 50 ;
CUT Y 30 ;
CUT X -10 ;
RAPID Z 60 ;
