function F(n: Integer): Integer; begin Result := F(n + 1) + 1 end;
begin WriteLn(F(0)) end.
