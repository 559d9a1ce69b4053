type TR = record a: array of TR; s: string; end;
var r: TR; m: array[0..1, 0..1] of TR; e: Exception; i: Integer;
begin
  SetLength(r.a, 2, 0); r.a[1].s := 'x'; r.s := r.a[1].s;
  m[1, 0] := r; m[0][1].s := m[1, 0].a[1].s + 'y';
  try i := Length(m[0, 1].a[5].s) except on E: EVariantError do WriteLn(E.ClassName) else raise end;
  e := ERangeError.Create('r');
  try raise e except on x: EIntError do raise EConvertError.Create(x.Message) end;
end.
