const C: Integer = 'abc';
begin end.
