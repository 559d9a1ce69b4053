type
  TCell = record V: Integer; Note: string; end;
  TRow = record Cells: array[1..3] of TCell; end;
var rows: array[1..2] of TRow; i, j: Integer;
function Next: Integer; begin i := i + 1; Result := i end;
begin
  i := 0;
  with rows[Next], Cells[Next] do begin
    V := 5; i := 2; Note := 'n'; V := V + i;
  end;
  for j := 1 to 2 do Write(rows[j].Cells[1].V, rows[j].Cells[1].Note, ' ', rows[j].Cells[2].V, rows[j].Cells[2].Note, ' ');
  WriteLn(i);
end.
