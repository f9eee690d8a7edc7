# The stock is one flat square of two triangles: a mesh that is not closed, which the library warns
# about when it builds the stock on the way to the first cut.
STOCKFILE open_sheet.stl ;
TOOL 8 0 25 ;
RAPID X -10 Y 20 Z 10 ;
CUT X 50 ;
CUT Y 30 ;
CUT X -10 ;
RAPID Z 60 ;
