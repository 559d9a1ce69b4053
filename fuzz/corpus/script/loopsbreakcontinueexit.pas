var i, j, n: Integer;
function FirstOver(limit: Integer): Integer;
var k: Integer;
begin
  Result := -1;
  for k := 1 to 100 do
    if k * k > limit then begin Result := k; Exit end;
  Result := 0;
end;
begin
  n := 0;
  for i := 1 to 10 do begin if i mod 2 = 0 then Continue; if i > 7 then Break; n := n + i end;
  WriteLn(n, ' ', i);
  for i := 5 downto 3 do Write(i, ' ');
  WriteLn;
  i := 0; j := 0;
  while True do begin Inc(i); if i > 100 then Break; if i mod 10 <> 0 then Continue; Inc(j) end;
  WriteLn(i, ' ', j);
  i := 0;
  repeat i := i + 3 until i > 10;
  WriteLn(i, ' ', FirstOver(50));
  n := 0;
  for i := 1 to 3 do for j := 1 to 3 do begin if j = 2 then Break; n := n + 10 * i + j end;
  WriteLn(n);
  n := 0;
  for i := 3 to 1 do n := n + 1;
  WriteLn(n);
