var a: array[1..8] of Integer; i, j, t: Integer;
begin
  for i := 1 to 8 do a[i] := (i * 5) mod 8;
  for i := 1 to 7 do for j := 1 to 8 - i do if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t end;
  for i := Low(a) to High(a) do Write(a[i], ' ');
end.
