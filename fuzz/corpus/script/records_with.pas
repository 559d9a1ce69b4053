type
  TPoint = record X, Y: Integer; end;
  TLine = record A, B: TPoint; Name: string; end;
var p, q: TPoint; l: TLine; pts: array[1..3] of TPoint; i: Integer;
function Mid(const l: TLine): TPoint;
begin Result.X := (l.A.X + l.B.X) div 2; Result.Y := (l.A.Y + l.B.Y) div 2 end;
procedure Shift(var p: TPoint; d: Integer);
begin p.X := p.X + d; p.Y := p.Y + d end;
begin
  p.X := 1; p.Y := 2;
  q := p; q.X := 10;
  WriteLn(p.X, ' ', p.Y, ' ', q.X, ' ', q.Y);
  l.A := p; l.B := q; l.Name := 'ab'; l.Name[2] := 'z';
  WriteLn(l.A.X, ' ', l.B.X, ' ', l.Name, ' ', Mid(l).X, ' ', Mid(l).Y);
  for i := 1 to 3 do begin pts[i].X := i; pts[i].Y := i * i end;
  Shift(pts[2], 100);
  for i := Low(pts) to High(pts) do Write(pts[i].X, ',', pts[i].Y, ' ');
  WriteLn;
  with l.B do begin X := 7; Y := X + 1 end;
  with pts[3] do X := -1;
  WriteLn(l.B.X, ' ', l.B.Y, ' ', pts[3].X, ' ', pts[3].Y);
end.
